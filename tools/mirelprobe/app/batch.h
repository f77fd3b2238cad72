#pragma once
// Replays of many snapshots against one keyword list: one line (or JSON element)
// per snapshot, the comparison with the verdicts an --expect file holds (flips
// with their reasons, new and removed machines apart) and the list's warnings
// over the whole corpus.
#include <string>
#include <vector>

#include "core_interface.h"
#include "json_util.h"
#include "list_warnings.h"
#include "note.h"
#include "options.h"

namespace mirelprobe {

constexpr const char* kExpectFormat = "mirelprobe-expect";
constexpr int kExpectVersion = 2;  // 2 added each verdict's reason; version 1 still loads

// A snapshot to replay and its name: the path within the folder it was found in
// ("a/m.json", '/' between folders on every platform), or the file name of one given.
struct ReplayFile {
  std::string path;
  std::string name;
};

// Files and folders as given; a folder stands for its *.json files (not
// *.expect.json) and those of its subfolders, in name order. Fills files or
// returns why a folder cannot be listed.
bool ExpandReplayTargets(const std::vector<std::string>& targets, std::vector<ReplayFile>& files, std::string& error);

// Whether these targets need the batch form rather than one full report.
bool IsBatch(const Options& o, const std::vector<ReplayFile>& files);

struct BatchResult {
  int status = 0;
  std::string out;
  std::string err;    // lines for standard error, each "mirelprobe: ..."
  std::string fatal;  // non-empty: the run failed as a whole, and this says why (one JSON error under --json)
};

// keep: files this run reads, which --write-expect must never replace. width: the
// columns to wrap text at, 0 for none.
BatchResult RunBatch(const Options& o, const std::vector<ReplayFile>& files, const ListInUse& list,
                     const std::vector<std::string>& keep, unsigned width);

}  // namespace mirelprobe
