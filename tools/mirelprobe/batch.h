#pragma once
// Replays of many snapshots against one keyword list: one line (or JSON element)
// per snapshot, and a comparison with the verdicts an --expect file holds.
#include <string>
#include <vector>

#include "core_interface.h"
#include "options.h"

namespace mirelprobe {

constexpr const char* kExpectFormat = "mirelprobe-expect";
constexpr int kExpectVersion = 1;

// Files and folders as given; a folder stands for its *.json files (not *.expect.json),
// in name order. Fills files or returns why a folder cannot be listed.
bool ExpandReplayTargets(const std::vector<std::string>& targets, std::vector<std::string>& files, std::string& error);

// Whether these targets need the batch form rather than one full report.
bool IsBatch(const Options& o, const std::vector<std::string>& files);

struct BatchResult {
  int status = 0;
  std::string out;
  std::string err;    // lines for standard error, each "mirelprobe: ..."
  std::string fatal;  // non-empty: nothing was replayed, and this says why
};

// keywordFiles: files this run reads, which --write-expect must never replace.
BatchResult RunBatch(const Options& o, const std::vector<std::string>& files, const mirel::KeywordList& keywords,
                     const std::vector<std::string>& keep);

}  // namespace mirelprobe
