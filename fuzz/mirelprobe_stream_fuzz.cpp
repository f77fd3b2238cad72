// Arbitrary bytes as a stream of machines: as named lines (a stream whatever
// they hold) and as a --replay target that its first lines decide, every
// machine read. Each machine has its place, its lines come in order, one that
// cannot be read says why, and how far the reading is stays within 0 and 1.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "machine_source.h"
#include "mirelprobe_reader_fuzz.h"
#include "reader_limits.h"

namespace {

struct ScratchFile {
  std::string path = mirel_fuzz::ScratchPath("stream");
  ~ScratchFile() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
};

void ReadAll(const std::string& path, bool named, std::size_t size) {
  using namespace mirelprobe;
  LineNames lines;
  if (named) {
    lines.name = "part";
    lines.first = 7;
  }
  std::vector<Note> notes;
  ReplayInput in = OpenReplayInput(path, &notes, lines, kMaxReportBytes);
  if (named && !in.machines) __builtin_trap();
  if (!in.machines) return;
  MachineRecord r;
  std::uint64_t last = 0;
  std::size_t count = 0;
  const std::string prefix = named ? "part:" : "";
  while (in.machines->Next(r)) {
    if (r.origin.empty() || r.name.empty() || (!r.ok && r.error.empty())) __builtin_trap();
    // A machine a line, the lines' places rising, and a read that fails once after them.
    if (++count > size + 1) __builtin_trap();
    if (named) {
      if (r.origin.compare(0, prefix.size(), prefix) != 0) __builtin_trap();
      const std::uint64_t line = std::strtoull(r.origin.c_str() + prefix.size(), nullptr, 10);
      if (line < lines.first || line <= last) __builtin_trap();
      last = line;
    }
    const double done = in.machines->Done();
    if (done > 1.0 || (done < 0 && done != -1)) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ScratchFile scratch;
  mirel_fuzz::WriteWhole(scratch.path, data, size);
  ReadAll(scratch.path, true, size);
  ReadAll(scratch.path, false, size);
  return 0;
}
