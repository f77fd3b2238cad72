#pragma once
// The snapshot file: one enumeration's adapter records as JSON, so a keyword list
// can be tried against machines seen in the field.
#include <string>
#include <string_view>

#include "core_interface.h"
#include "explain.h"
#include "machine.h"
#include "reader_limits.h"
#include "snapshot_format.h"

namespace mirelprobe {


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
  std::string machineName;  // the optional "machineName" of the root: how a stream names a machine
  std::string error;        // one line: what is wrong and where
};

// The list a captured machine was judged with: the DLL's own at load, or the one
// the tool passed to UpdateUnsupportVGA. The host the DLL serves may set another.
struct CapturedList {
  const mirel::KeywordList* keywords = nullptr;
  std::string source = "built-in";  // or "file"
  std::string file;                 // with "file"
};
constexpr const char* kCapturedListNote =
    "the list the DLL judged this machine with when it was captured: with source built-in its own at load; a host "
    "may set another with UpdateUnsupportVGA, which a snapshot cannot see";

// A snapshot, or a --json report of one run, within the readers' limits.
SnapshotRead ParseSnapshot(const std::string& bytes);
// The same into the parts of a reading, whose storage is used again: a
// stream's lines; true when it is read. padded: kLinePadding bytes can be read
// after bytes, which then need no copy.
bool ParseSnapshotInto(std::string_view bytes, bool padded, Machine& machine, Recorded& recorded,
                       std::string& machineName, std::string& error);
// The same through a whole document, whatever the bytes hold: what ParseSnapshot
// falls back on when the one-pass reader of plain snapshots gives up.
SnapshotRead ParseSnapshotDocument(const std::string& bytes);
// The file read and parsed; a file the memory left cannot hold is refused as well.
SnapshotRead ReadSnapshotFile(const std::string& path);
// list: null writes none.
std::string WriteSnapshot(const Machine& machine, const CapturedList* list = nullptr);
SnapshotRead ParseSnapshot(const char* bytes, std::size_t size);


}  // namespace mirelprobe
