#pragma once
// The snapshot file: one enumeration's adapter records as JSON, so a keyword list
// can be tried against machines seen in the field.
#include <string>

#include "machine.h"

namespace mirelprobe {

constexpr const char* kSnapshotFormat = "mirelprobe-snapshot";
constexpr int kSnapshotVersion = 1;
constexpr std::size_t kMaxSnapshotBytes = 1 << 20;
constexpr int kReportVersion = 2;  // of the --json report, which --replay reads too

struct SnapshotRead {
  bool ok = false;
  Machine machine;
  std::string error;  // one line: what is wrong and where
};

// A snapshot, or a --json report of one run.
SnapshotRead ParseSnapshot(const std::string& bytes);
std::string WriteSnapshot(const Machine& machine);

}  // namespace mirelprobe
