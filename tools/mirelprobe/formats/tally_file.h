#pragma once
// The tally: the mergeable partial result of one replay (--tally), and tallies
// read back to be merged (--merge) into the report one replay over all their
// machines gives. A file of lines: a header with the keyword list, then each
// configuration (as one snapshot of its first machine) before the first machine
// of it, a line per machine, and an end line with the counts. What a report
// derives (counts, groups, notes, keyword uses, comparisons with an expect file)
// is derived again from these when merged, so that any grouping of the machines
// gives the same answers.
#include <cstdint>
#include <string>
#include <vector>

#include "configuration.h"
#include "core_interface.h"
#include "list_warnings.h"
#include "note.h"
#include "text_file.h"

namespace mirelprobe {

constexpr const char* kTallyFormat = "mirelprobe-tally";
constexpr int kTallyVersion = 1;

class TallyWriter {
 public:
  // false with error when the file may not be written or cannot be started.
  bool Open(const std::string& path, bool replace, const std::vector<std::string>& keep, const ListInUse& list,
            std::string& error);
  void Add(const AssessedMachine& m);
  // notes: what reading the input found (links skipped), kept for the merge.
  bool Commit(const std::vector<Note>& notes, std::string& error);
  void Abandon() { file_.Abandon(); }

 private:
  StagedFile file_;
  std::vector<bool> written_;  // by configuration id
  std::string line_;
  std::uint64_t machines_ = 0, configurations_ = 0;
};

class TallyReader : public AssessedSource {
 public:
  // Reads each file's header: the list must be the same in all. false with
  // error naming the file (and line) at fault.
  bool Open(const std::vector<std::string>& paths, std::string& error);
  // The list the tallies were made with, as a batch takes it.
  ListInUse list() const;
  // Reads the machines, each configuration assessed once into configurations,
  // and puts them in the order of their origins.
  bool Load(Configurations& configurations, std::string& error);
  // What reading the inputs found, from every tally.
  const std::vector<Note>& notes() const { return notes_; }

  bool Next(AssessedMachine& m) override;
  double Done() const override;

 private:
  struct Entry {
    std::string name, origin, error;
    Configuration* conf = nullptr;
    bool recordedDiffers = false;
  };
  class FileLoad;  // one file's lines after the header
  bool LoadFile(const std::string& path, Configurations& configurations, std::string& error);

  std::vector<std::string> paths_;
  mirel::KeywordList keywords_;
  std::string hash_, source_, file_;
  std::vector<Note> warnings_, notes_;
  std::vector<Entry> entries_;
  std::size_t next_ = 0;
};

}  // namespace mirelprobe
