#pragma once
// What a batch keeps per configuration rather than per machine: machines alike
// in everything a verdict depends on (adapter names and ids, failures, the GPU
// preference, a report's own list) are assessed once, and counted.
#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core_interface.h"
#include "expect_file.h"
#include "explain.h"
#include "list_warnings.h"
#include "machine.h"
#include "second_opinion.h"

namespace mirelprobe {

struct Configuration {
  std::size_t id = 0;        // in the order first seen
  std::size_t machines = 0;  // counted by the batch
  Verdict verdict;
  Why why;
  SecondOpinion opinion;
  std::string firstName;           // the first adapter's, as enumerated
  std::vector<std::string> notes;  // codes of a machine's notes, each once
  KeywordHits hits;                // against the batch's list
  bool ownList = false;            // a report's own list assessed it
  mirel::KeywordList list;         // that list
  std::string snapshot;            // the first machine as a one-line snapshot, when kept
  std::size_t firstTaken = 0;      // the batch's count of machines when its first one came
};

class Configurations {
 public:
  // hits: keep each configuration's keyword hits; snapshots: keep its first machine.
  Configurations(const mirel::KeywordList& list, bool hits, bool snapshots)
      : list_(list), first_(FirstOccurrences(list)), hits_(hits), snapshots_(snapshots) {}

  // The configuration of this machine, assessed with ownList when given, else the batch's list.
  Configuration& Assess(const Machine& m, const mirel::KeywordList* ownList);

  // In the order first seen.
  const std::vector<std::unique_ptr<Configuration>>& all() const { return all_; }
  const mirel::KeywordList& list() const { return list_; }

 private:
  const mirel::KeywordList& list_;
  std::vector<std::size_t> first_;  // of each entry's text
  bool hits_, snapshots_;
  std::unordered_map<std::string, std::size_t> index_;
  std::string key_;  // the last machine's
  std::vector<std::unique_ptr<Configuration>> all_;
};

// One machine as a batch takes it: read and assessed, or why it cannot be read.
struct AssessedMachine {
  std::string name;    // the expect file's key
  std::string origin;  // where it was read: a path, or FILE:LINE of a stream
  bool ok = false;
  std::string error;              // when !ok
  Configuration* conf = nullptr;  // when ok
  bool recordedDiffers = false;   // a report whose recorded verdict is another
};

// Machines one at a time, for the batch: replayed, or read back from tallies.
class AssessedSource {
 public:
  virtual ~AssessedSource() = default;
  virtual bool Next(AssessedMachine& m) = 0;
  // How much is done, from 0 to 1; negative when the total is not known.
  virtual double Done() const { return -1; }
};

}  // namespace mirelprobe
