#pragma once
// The snapshot file: one enumeration's adapter records as JSON, so a keyword list
// can be tried against machines seen in the field.
#include <string>

#include "core_interface.h"
#include "explain.h"
#include "machine.h"

namespace mirelprobe {

constexpr const char* kSnapshotFormat = "mirelprobe-snapshot";
constexpr int kSnapshotVersion = 1;
constexpr std::size_t kMaxSnapshotBytes = 1 << 20;

// What a --json report recorded beside the machine (a snapshot records none of it).
struct Recorded {
  bool report = false;
  std::string mode;  // "dll" or "replay"
  bool hasVerdict = false;
  Verdict verdict;  // the DLL's, or the replayed one
  bool hasKeywords = false;
  mirel::KeywordList keywords;  // the list it was assessed with
  std::string keywordOrigin;    // where that list came from, in words: "built-in", "file k.json"
};

struct SnapshotRead {
  bool ok = false;
  Machine machine;
  Recorded recorded;
  std::string error;  // one line: what is wrong and where
};

// A snapshot, or a --json report of one run.
SnapshotRead ParseSnapshot(const std::string& bytes);
std::string WriteSnapshot(const Machine& machine);

}  // namespace mirelprobe
