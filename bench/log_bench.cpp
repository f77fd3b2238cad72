// One log line to an append-only file, side by side: this facility, the same bytes
// with one raw write() on an O_APPEND descriptor (the floor), and spdlog's
// synchronous file sink flushing every line. Plus a statement below the minimum.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "diagnostics/log.h"
#include "diagnostics/log_platform.h"
#include "log_platform_switch.h"

namespace {

constexpr char kText[] = "GetDiscreteGraphicsInfo start";
constexpr char kLine[] = "[2024/03/02 04:05:06:INFO:mirelplayer_wrapper.cpp(159)] GetDiscreteGraphicsInfo start\n";

// A temporary folder per run, removed with what is in it.
class Scratch {
 public:
  Scratch() {
    char dir[] = "/tmp/mirel_log_bench_XXXXXX";
    if (mkdtemp(dir) != nullptr) dir_ = dir;
  }
  ~Scratch() {
    unlink(File().c_str());
    rmdir(dir_.c_str());
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::string& Dir() const { return dir_; }
  std::string File() const { return dir_ + "/debug.log"; }

 private:
  std::string dir_;
};

// The facility finds "debug.log" beside the executable: put the executable in the scratch folder.
std::u16string g_exe;

std::uint32_t ScratchExecutable(char16_t* buffer, std::uint32_t capacity) {
  if (g_exe.size() >= capacity) return 0;
  g_exe.copy(buffer, g_exe.size());
  buffer[g_exe.size()] = u'\0';
  return static_cast<std::uint32_t>(g_exe.size());
}

void BM_FacilityLine(benchmark::State& state) {
  Scratch scratch;
  g_exe.clear();
  for (char c : scratch.Dir()) g_exe.push_back(c == '/' ? u'\\' : static_cast<char16_t>(c));
  g_exe += u"\\host";
  mirel::LogPlatform platform = mirel::DefaultLogPlatform();
  platform.executable_path = &ScratchExecutable;
  mirel::SetLogPlatformForTest(&platform);
  for (auto _ : state) {
    MIREL_LOG(mirel::Severity::Info, "mirelplayer_wrapper.cpp", 159) << kText;
  }
  mirel::SetLogPlatformForTest(nullptr);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sizeof(kLine) - 1));
}
BENCHMARK(BM_FacilityLine);

void BM_RawAppendWrite(benchmark::State& state) {
  Scratch scratch;
  const int fd = open(scratch.File().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  for (auto _ : state) {
    benchmark::DoNotOptimize(write(fd, kLine, sizeof(kLine) - 1));
  }
  close(fd);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sizeof(kLine) - 1));
}
BENCHMARK(BM_RawAppendWrite);

void BM_SpdlogFileSinkFlushEveryLine(benchmark::State& state) {
  Scratch scratch;
  {
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(scratch.File());
    spdlog::logger logger("bench", sink);
    logger.set_pattern("[%Y/%m/%d %H:%M:%S:INFO:mirelplayer_wrapper.cpp(159)] %v");
    logger.flush_on(spdlog::level::trace);
    for (auto _ : state) {
      logger.info(kText);
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sizeof(kLine) - 1));
}
BENCHMARK(BM_SpdlogFileSinkFlushEveryLine);

int g_evaluated = 0;
int Evaluate() { return ++g_evaluated; }

void BM_BelowMinimum(benchmark::State& state) {
  mirel::Severity severity = static_cast<mirel::Severity>(-1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(severity);
    MIREL_LOG(severity, "mirelplayer_wrapper.cpp", 159) << kText << Evaluate();
  }
  if (g_evaluated != 0) state.SkipWithError("an operand was evaluated");
}
BENCHMARK(BM_BelowMinimum);

}  // namespace
