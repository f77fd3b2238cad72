// One batch replay as a list maintainer runs it: 1000 snapshots in a folder, a
// keyword file of 10,000 keywords that match no name (so every name is searched
// against every keyword), the whole tool run in-process. Beside it, the floors:
// reading and parsing the same files without assessing them, the module's
// assessment alone over the parsed machines, and the check of the keyword file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gpu/adapter_assessment.h"
#include "keyword_check.h"
#include "run.h"
#include "snapshot.h"
#include "text_file.h"

namespace fs = std::filesystem;

namespace {

// Times the batch tool and its separate stages over one shared set of generated input files. The
// first benchmark to ask for the fixture writes the files, and later ones reuse them until the
// process exits and the folder is deleted. The two whole-tool runs pass paths as command-line
// arguments, while the others call the reader, parser, assessor and keyword checker directly. Each
// benchmark fetches the fixture before its timed loop, so generating the files is never measured.
constexpr int kSnapshots = 1000;
constexpr int kKeywords = 10000;

const char* const kNames[] = {
    "Intel(R) UHD Graphics 630",      "NVIDIA GeForce GTX 1650",   "AMD Radeon(TM) Graphics",
    "Microsoft Basic Render Driver",  "Intel(R) Iris(R) Xe Graphics", "NVIDIA GeForce RTX 3060 Laptop GPU",
    "AMD Radeon RX 6600M",            "Remote Display Adapter (Microsoft)", "Intel(R) HD Graphics 520",
};

// Owns the generated folder: the constructor writes everything and the destructor removes it.
class Fixture {
 public:
  Fixture() : dir_(fs::temp_directory_path() / ("mirelprobe_bench_" + std::to_string(getpid()))) {
    fs::create_directories(dir_ / "snapshots");
    // The fixed seed gives identical files on every run. Snapshots and keywords draw from this one
    // sequence, so changing the number of snapshots or the draws made for them changes every
    // keyword too. The first draw is 1337, and 1337 % 3 = 2, so machine-0 gets three adapters.
    std::uint32_t state = 12345;
    auto next = [&state] { return (state = state * 1664525u + 1013904223u) >> 16; };
    for (int i = 0; i < kSnapshots; ++i) {
      const int adapters = 1 + static_cast<int>(next() % 3);
      std::string text = R"({"format": "mirelprobe-snapshot", "version": 1, "factoryInterface": "IDXGIFactory2",)"
                         R"( "endResult": "0x887A0002", "adapters": [)";
      for (int a = 0; a < adapters; ++a) {
        // With nine names, a draw of 10 for adapter 2 gives (10 + 6) % 9 = 7, the Remote Display
        // Adapter.
        const char* name = kNames[(next() + static_cast<unsigned>(a) * 3) % (sizeof kNames / sizeof kNames[0])];
        text += std::string(a ? ", " : "") + R"({"index": )" + std::to_string(a) + R"(, "description": ")" + name +
                " " + std::to_string(i) + R"(", "vendorId": "0x10DE", "deviceId": "0x1F82"})";
      }
      text += "]}\n";
      const fs::path file = dir_ / "snapshots" / ("machine-" + std::to_string(i) + ".json");
      // The temporary stream closes at the end of the statement, so the file is complete before
      // anything reads it.
      std::ofstream(file, std::ios::binary) << text;
      files_.push_back(file.string());
    }
    std::string keywords = "[";
    for (int i = 0; i < kKeywords; ++i) {
      keywords += std::string(i ? "," : "") + "\"";
      // Lengths run from 8 to 20: a draw of 12 gives 20, a draw of 13 gives 8. Having at least
      // eight letters and no spaces, a keyword could only match inside a word as long as
      // "graphics" or "microsoft".
      const int length = 8 + static_cast<int>(next() % 13);
      for (int k = 0; k < length; ++k) keywords += static_cast<char>('a' + next() % 26);
      keywords += "\"";
    }
    keywords += "]";
    keywordFile_ = (dir_ / "keywords.json").string();
    std::ofstream(keywordFile_, std::ios::binary) << keywords;
  }
  ~Fixture() {
    // The error_code overload reports a failed removal here instead of throwing out of the
    // destructor.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Folder() const { return (dir_ / "snapshots").string(); }
  const std::string& KeywordFile() const { return keywordFile_; }
  const std::vector<std::string>& Files() const { return files_; }

 private:
  fs::path dir_;
  std::string keywordFile_;
  // Full paths in creation order, so the floors can open the files without listing the folder.
  std::vector<std::string> files_;
};

const Fixture& TheFixture() {
  // A function-local static, because the library may call a benchmark function several times while
  // choosing its iteration count.
  static const Fixture fixture;
  return fixture;
}

void RunTool(benchmark::State& state, bool json) {
  const Fixture& f = TheFixture();
  std::vector<std::string> args = {"--replay", f.Folder(), "--keywords", f.KeywordFile()};
  if (json) args.push_back("--json");
  for (auto _ : state) {
    // Fresh strings each pass, so output does not pile up from one iteration to the next.
    std::string out, err;
    if (mirelprobe::Run(args, out, err) != 0) state.SkipWithError(err.c_str());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["snapshots"] = kSnapshots;
  state.counters["keywords"] = kKeywords;
}

void BM_BatchReplay(benchmark::State& state) { RunTool(state, false); }
BENCHMARK(BM_BatchReplay)->Unit(benchmark::kMillisecond);

void BM_BatchReplayJson(benchmark::State& state) { RunTool(state, true); }
BENCHMARK(BM_BatchReplayJson)->Unit(benchmark::kMillisecond);

// Floor: the files read and parsed as snapshots, nothing assessed.
void BM_ReadAndParseOnly(benchmark::State& state) {
  const Fixture& f = TheFixture();
  for (auto _ : state) {
    std::size_t adapters = 0;
    for (const std::string& file : f.Files()) {
      const mirelprobe::FileRead read = mirelprobe::ReadFileLimited(file, mirelprobe::kMaxSnapshotBytes, "a snapshot");
      // Summing the record counts gives the loop a result to hand to DoNotOptimize.
      adapters += mirelprobe::ParseSnapshot(read.bytes).machine.enumeration.records.size();
    }
    benchmark::DoNotOptimize(adapters);
  }
}
BENCHMARK(BM_ReadAndParseOnly)->Unit(benchmark::kMillisecond);

// Floor: the module's assessment over the parsed machines with the 10,000 keywords.
void BM_AssessOnly(benchmark::State& state) {
  const Fixture& f = TheFixture();
  // Parsed once, ahead of the timed loop, so only AssessAdapters is measured.
  std::vector<mirelprobe::Machine> machines;
  for (const std::string& file : f.Files()) {
    machines.push_back(
        mirelprobe::ParseSnapshot(mirelprobe::ReadFileLimited(file, mirelprobe::kMaxSnapshotBytes, "a snapshot").bytes)
            .machine);
  }
  // The 16 MiB limit leaves ample room: 10,000 keywords of at most 20 letters, with quotes, commas
  // and brackets, come to at most 230,001 bytes.
  const mirelprobe::KeywordCheck check =
      mirelprobe::CheckKeywordText(mirelprobe::ReadFileLimited(f.KeywordFile(), 16u << 20, "a keyword file").bytes);
  for (auto _ : state) {
    std::size_t unsupported = 0;
    for (const mirelprobe::Machine& m : machines) unsupported += mirel::AssessAdapters(m.enumeration.records, check.entries).unsupported;
    benchmark::DoNotOptimize(unsupported);
  }
}
BENCHMARK(BM_AssessOnly)->Unit(benchmark::kMillisecond);

// The keyword file's check, done once per batch.
void BM_KeywordFileCheck(benchmark::State& state) {
  // Read before the loop, which leaves file access out of the timing.
  const std::string text =
      mirelprobe::ReadFileLimited(TheFixture().KeywordFile(), 16u << 20, "a keyword file").bytes;
  for (auto _ : state) benchmark::DoNotOptimize(mirelprobe::CheckKeywordText(text).entries.size());
}
BENCHMARK(BM_KeywordFileCheck)->Unit(benchmark::kMillisecond);

}  // namespace
