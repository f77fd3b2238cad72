#pragma once
// Replays of many machines against one keyword list, in named steps over one
// stream of machines: each is read, assessed (once per configuration), tallied,
// compared with the --expect file and written to the --write-expect and --tally
// files, then dropped. What is kept grows with the configurations and the
// groups, not with the machines: a line per machine only for a small batch (or
// --json), the flips, reason changes, new and removed machines as groups with
// counts. Merged tallies go through the same steps.
#include <string>
#include <vector>

#include "configuration.h"
#include "core_interface.h"
#include "json_util.h"
#include "list_warnings.h"
#include "machine_source.h"
#include "note.h"
#include "options.h"
#include "progress.h"

namespace mirelprobe {

// Whether the options alone ask for the batch form (several targets, a folder,
// an expect file, the keyword report, a tally); one file may still be a stream.
bool IsBatch(const Options& o);

struct BatchResult {
  int status = 0;
  std::string out;
  std::string err;    // lines for standard error, each "mirelprobe: ..."
  std::string fatal;  // non-empty: the run failed as a whole, and this says why (one JSON error under --json)
};

// Replayed machines, each assessed into configurations as it is read: a report
// with its own list unless the list is a --keywords file.
class ReplayedMachines : public AssessedSource {
 public:
  ReplayedMachines(MachineSource& machines, Configurations& configurations, bool ownLists)
      : machines_(machines), configurations_(configurations), ownLists_(ownLists) {}
  bool Next(AssessedMachine& m) override;
  double Done() const override { return machines_.Done(); }

 private:
  MachineSource& machines_;
  Configurations& configurations_;
  bool ownLists_;
  MachineRecord record_;
};

// Whether a batch over this list needs each configuration's keyword hits.
bool BatchNeedsHits(const Options& o, const ListInUse& list);

// notes: what the input's reading found (links skipped), read at the end.
// keep: files this run reads, which no output may replace. width: the columns to
// wrap text at, 0 for none. progress: shown while machines are taken.
BatchResult RunBatch(const Options& o, AssessedSource& machines, Configurations& configurations,
                     const std::vector<Note>& notes, const ListInUse& list, const std::vector<std::string>& keep,
                     unsigned width, Progress& progress);

}  // namespace mirelprobe
