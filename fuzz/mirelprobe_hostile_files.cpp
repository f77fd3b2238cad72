// Writes the hostile files into FOLDER/replay, FOLDER/keywords and FOLDER/expect,
// the largest report the tool writes among the replayed ones, for the readers'
// fuzzers to run once each under their time and memory limits.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hostile_files.h"
#include "run.h"

namespace fs = std::filesystem;

namespace {

bool Write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out);
}

const char* Folder(mirel_test::HostileKind kind) {
  switch (kind) {
    case mirel_test::HostileKind::kSnapshot: return "replay";
    case mirel_test::HostileKind::kKeywords: return "keywords";
    case mirel_test::HostileKind::kExpect: return "expect";
  }
  return "other";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mirelprobe_hostile_files FOLDER\n");
    return 2;
  }
  const fs::path folder = argv[1];
  fs::remove_all(folder);
  for (const mirel_test::HostileFile& f : mirel_test::HostileFiles()) {
    if (!Write(folder / Folder(f.kind) / (std::string(f.name) + ".json"), f.bytes())) return 1;
  }
  // The report of the largest machine with the largest list.
  const fs::path snapshot = folder / "work" / "snapshot.json";
  const fs::path keywords = folder / "work" / "keywords.json";
  if (!Write(snapshot, mirel_test::SnapshotNearTheLimit()) || !Write(keywords, mirel_test::LargestKeywordFile())) return 1;
  std::string out, err;
  const int status = mirelprobe::Run({"--replay", snapshot.string(), "--keywords", keywords.string(), "--json"}, out, err);
  if (status != 0) {
    std::fprintf(stderr, "the largest report: status %d\n%s", status, err.c_str());
    return 1;
  }
  if (!Write(folder / "replay" / "largest-report.json", out)) return 1;
  std::printf("wrote the hostile files to %s (the largest report: %zu bytes)\n", folder.string().c_str(), out.size());
  return 0;
}
