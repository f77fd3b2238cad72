// The one-pass reader of plain snapshots against the document reader: whatever
// bytes the first accepts, the second must read to the same machine and name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "json_lines.h"
#include "machine_equal.h"
#include "snapshot.h"
#include "snapshot_plain.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  bytes.reserve(size + mirelprobe::kLinePadding);  // read where it lies, as a stream's lines are
  mirelprobe::SnapshotRead plain;
  plain.ok = mirelprobe::ReadPlainSnapshot(bytes.data(), bytes.size(), true, plain.machine, plain.machineName);
  if (!plain.ok) return 0;
  const mirelprobe::SnapshotRead document = mirelprobe::ParseSnapshotDocument(bytes);
  if (!document.ok || !mirel_test::SameRead(plain, document)) __builtin_trap();
  return 0;
}
