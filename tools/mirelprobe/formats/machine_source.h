#pragma once
// Where the machines of a batch come from: one MachineRecord at a time, so that
// the batch reads, assesses, tallies and drops each before the next one is read.
//
// A new kind of input plugs in as another MachineSource: its Next() gives each
// machine a name (the key an expect file matches), the Machine and Recorded that
// the assessment takes (or the one line that says why it cannot be read), and
// keeps nothing of the machines it has handed out. OpenReplayInput() is the one
// place that picks the source for a --replay target.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "json_lines.h"
#include "machine.h"
#include "note.h"
#include "snapshot.h"

namespace mirelprobe {

struct MachineRecord {
  std::string name;    // unique within a run when names come from files; the expect file's key
  std::string origin;  // where it was read, for people: the file, or "FILE:LINE" in a stream
  bool ok = false;
  Machine machine;
  Recorded recorded;
  std::string error;  // when !ok
};

class MachineSource {
 public:
  virtual ~MachineSource() = default;
  // The next machine into record (overwritten whole); false at the end.
  virtual bool Next(MachineRecord& record) = 0;
  // How much of the input is read, from 0 to 1; negative when the total is not known.
  virtual double Done() const { return -1; }
};

// A file read as lines: one JSON document per line, blank lines skipped, each
// line at most kMaxReportBytes. Lines that are no snapshot or report are
// machines that cannot be read, named by their line numbers.
class StreamSource : public MachineSource {
 public:
  // file is read from its current place (standard input is never closed);
  // shown names the lines ("fleet.ndjson:12", "-:12"), the first one firstLine;
  // size is the file's, 0 when unknown.
  StreamSource(std::FILE* file, bool owned, std::string shown, std::uint64_t firstLine, std::uint64_t size);
  ~StreamSource() override;
  StreamSource(const StreamSource&) = delete;
  StreamSource& operator=(const StreamSource&) = delete;

  bool Next(MachineRecord& record) override;
  double Done() const override;

  // Bytes already read from the file that the stream starts with.
  void Prepend(std::string bytes) { lines_.Prepend(std::move(bytes)); }
  // The file is UTF-16 with this mark (already read); before Prepend.
  void DecodeUtf16(const char* encoding, bool bigEndian) { lines_.DecodeUtf16(encoding, bigEndian); }

 private:
  std::FILE* file_;
  bool owned_;
  std::string shown_;
  std::uint64_t firstLine_;
  std::uint64_t size_;
  LineReader lines_;
  std::string_view line_;  // lent by lines_
  std::string at_;      // the line's name
  std::string machineName_;  // the line's own
  bool reported_ = false;  // a read error, once
};

// How the lines of a stream are named: NAME:LINE, LINE counted from first.
// A partition of a bigger stream, fed on standard input, keeps the names its
// lines have in the whole stream this way (--lines-from).
struct LineNames {
  std::string name;  // empty: the file's own name, "-" for standard input; given: always a stream
  std::uint64_t first = 1;
};

// The order of machines by where they were read: digits compared as numbers
// (line 9 before line 10), folder separators before any other character (a
// folder's files together). A folder is walked in this order, a stream's lines
// come in it, and merged tallies are put in it.
bool OriginBefore(std::string_view a, std::string_view b);

// The folder among targets whose walk reads path (a *.json file, not
// *.expect.json, inside it), or "" for none: no output may be written there.
std::string WalkReading(const std::string& path, const std::vector<std::string>& targets);

// One --replay target opened: a single document (a snapshot, a report, a
// debug.log, as it always was), or a source of many machines.
struct ReplayInput {
  bool single = false;
  bool reread = false;    // single, a file: read it again by the rules of what it holds
  std::string document;   // single, standard input: all of it, up to the limit
  std::unique_ptr<MachineSource> machines;
  std::string error;        // neither: why the target cannot be read
};

// A file or "-" is a stream when its first non-blank line is a whole JSON
// document and another non-blank line follows, or when lines names its lines;
// otherwise it is one document, of at most documentLimit bytes. A folder stands
// for its *.json files (not *.expect.json) and those of its subfolders, in the
// order of OriginBefore, walked as they are read; each folder is walked once (a
// link to one already walked, or to one it is inside, is skipped with a note).
ReplayInput OpenReplayInput(const std::string& target, std::vector<Note>* notes, const LineNames& lines,
                            std::size_t documentLimit);

// All targets one after another; single documents among them become machines
// named by their file names, those of folders by their paths within the folder.
// Notes about the walks are appended to *notes as they are found.
std::unique_ptr<MachineSource> ReplayTargets(const std::vector<std::string>& targets, std::vector<Note>* notes,
                                             const LineNames& lines = {});

}  // namespace mirelprobe
