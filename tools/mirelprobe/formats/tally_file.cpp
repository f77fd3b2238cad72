/*
 * Writes one replay's result as lines of JSON and reads such files back as a single source of
 * assessed machines. On the writing side Open puts down the header, Add a machine line preceded by
 * its configuration when that is new, and Commit the end line that marks the file whole. On the
 * reading side Open checks the headers against each other, Load goes through the files again for
 * their other lines and sorts what they gave, and Next hands the machines out. Configuration ids
 * hold within one file only, so each file's load maps them to entries of the shared
 * Configurations, which must outlive the reader's entries.
 */
#include "tally_file.h"

#include <rapidjson/writer.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "expect_file.h"
#include "json_lines.h"
#include "json_util.h"
#include "machine_source.h"
#include "snapshot.h"
#include "text_encoding.h"
#include "text_format.h"

namespace mirelprobe {

namespace {

// A configuration line holds one snapshot and a report's own list, a machine line a name and a reason.
constexpr std::size_t kMaxTallyLineBytes = kMaxSnapshotBytes + kMaxReportBytes;

using LineWriter = rapidjson::Writer<rapidjson::StringBuffer>;


// Appends to notes as it goes, so a false return can leave the notes before the bad one in place;
// the callers then give up the whole tally.
bool ReadNotes(const JsonValue& v, std::vector<Note>& notes) {
  if (!v.IsArray()) return false;
  for (const JsonValue& n : v.GetArray()) {
    if (!n.IsObject() || !n.HasMember("code") || !n["code"].IsString() || !n.HasMember("text") || !n["text"].IsString()) {
      return false;
    }
    notes.push_back({n["code"].GetString(), n["text"].GetString()});
  }
  return true;
}

// Null when the member is absent. v must be an object, and the pointer is good only as long as the
// document it came from.
const JsonValue* Member(const JsonValue& v, const char* name) {
  const auto m = v.FindMember(name);
  return m == v.MemberEnd() ? nullptr : &m->value;
}

// The length is passed along so that a string holding an escaped NUL is kept whole instead of
// ending there.
std::string StringOf(const JsonValue& v) { return std::string(v.GetString(), v.GetStringLength()); }

}  // namespace

// The header has to fit on one line, since the reader parses the first line by itself and takes
// the rest as configurations and machines. The hash goes in beside the entries so that tallies can
// be compared by it when they are merged.
bool TallyWriter::Open(const std::string& path, bool replace, const std::vector<std::string>& keep,
                       const ListInUse& list, std::string& error) {
  if (!file_.Open(path, replace, keep, error)) return false;
  rapidjson::StringBuffer b;
  JsonWriter w(b);
  w.StartObject();
  w.Key("format");
  w.String(kTallyFormat);
  w.Key("version");
  w.Int(kTallyVersion);
  WriteListInUse(w, list);
  w.Key("keywordsHash");
  w.String(KeywordsHash(*list.keywords).c_str());
  WriteWarnings(w, list.warnings);
  w.EndObject();
  file_.Write(OneLine(std::string(b.GetString(), b.GetSize())));
  return true;
}

// Machines with configuration ids 0, 0, 1 give five lines: configuration 0, machine, machine,
// configuration 1, machine. The reader relies on this order, because a machine line may only name
// a configuration already given. m.conf is used only when m.ok is set.
void TallyWriter::Add(const AssessedMachine& m) {
  // Ids need not arrive in order. If the first one is 3, written_ grows to four entries with 0 to
  // 2 still false, so those configurations are written when they turn up.
  if (m.ok && (m.conf->id >= written_.size() || !written_[m.conf->id])) {
    if (m.conf->id >= written_.size()) written_.resize(m.conf->id + 1);
    written_[m.conf->id] = true;
    ++configurations_;
    // The snapshot is already one line; it goes in as it is.
    std::string line = "{\"configuration\":" + std::to_string(m.conf->id) + ",\"snapshot\":";
    std::string snapshot = m.conf->snapshot;
    // A newline kept here would split the configuration over two lines, and neither half would
    // parse.
    if (!snapshot.empty() && snapshot.back() == '\n') snapshot.pop_back();
    line += snapshot;
    // Left out when the configuration has no list of its own; the reader then passes a null list
    // to Assess. An empty own list is still written, as an empty array, and so stays distinct from
    // none.
    if (m.conf->ownList) {
      rapidjson::StringBuffer b;
      LineWriter w(b);
      w.StartArray();
      for (std::u16string_view k : m.conf->list) WriteCleanText(w, mirel::ConvertWideToUtf8(k));
      w.EndArray();
      line += ",\"ownList\":" + std::string(b.GetString(), b.GetSize());
    }
    file_.Write(line + "}\n");
  }
  // A line a machine, into storage kept from one to the next.
  line_.clear();
  JsonLineWriter w(line_);
  w.StartObject();
  w.Key("machine");
  WriteCleanText(w, m.name);
  w.Key("origin");
  WriteCleanText(w, m.origin);
  if (m.ok) {
    w.Key("configuration");
    w.Uint64(m.conf->id);
    // Written only when true; the reader takes a missing member as false.
    if (m.recordedDiffers) {
      w.Key("recordedDiffers");
      w.Bool(true);
    }
  } else {
    w.Key("error");
    WriteCleanText(w, m.error);
  }
  w.EndObject();
  line_ += '\n';
  file_.Write(line_);
  // Counts failed machines as well, since each has a line and the reader compares this number with
  // the lines it read.
  ++machines_;
}

// The end line comes last because its counts are final only now, and because a tally without it is
// refused on reading as cut off. Nothing may be added after this.
bool TallyWriter::Commit(const std::vector<Note>& notes, std::string& error) {
  rapidjson::StringBuffer b;
  JsonWriter w(b);
  w.StartObject();
  w.Key("end");
  w.Bool(true);
  w.Key("machines");
  w.Uint64(machines_);
  w.Key("configurations");
  w.Uint64(configurations_);
  w.Key("notes");
  w.StartArray();
  for (const Note& n : notes) {
    WriteNote(w, n);
  }
  w.EndArray();
  w.EndObject();
  file_.Write(OneLine(std::string(b.GetString(), b.GetSize())));
  return file_.Commit(error);
}

namespace {

// Returns false whatever it is given, so that a caller can set the reason and leave in one
// statement.
bool Fail(std::string& why, const std::string& what) {
  why = what;
  return false;
}

// What a tally's first line says about the list it was made with.
struct TallyHeader {
  mirel::KeywordList keywords;
  std::string hash, source, file;
  std::vector<Note> warnings;
};

// The first line, parsed, when it names a tally of the version this tool reads.
bool ReadHeaderLine(const std::string& path, JsonDocument& header, std::string& why) {
  // Cleared first so that a failed open does not report an error number left by an earlier call.
  errno = 0;
  const FilePtr file(OpenFile(path, false));
  if (!file) return Fail(why, "cannot open: " + ErrnoText(errno));
  LineReader lines(file.get(), kMaxTallyLineBytes);
  std::string line;
  bool tooLong = false;
  const bool any = lines.Next(line, tooLong);
  // The encoding is looked at before the parse, so that a file in another encoding is reported as
  // such and not as a JSON fault.
  if (any && !tooLong) {
    const std::string encoding = NotUtf8Error(line, "tallies");
    if (!encoding.empty()) return Fail(why, "line 1: " + encoding);
  }
  // A reason the parser gave is kept. An empty file, a first line that is too long and a root that
  // is no object leave why empty and get the general message.
  if (!any || tooLong || !ParseDocument(header, line, "line 1: ", why) || !header.IsObject()) {
    if (why.empty()) why = "line 1: not a mirelprobe tally";
    return false;
  }
  const JsonValue* format = Member(header, "format");
  if (!format || !format->IsString() || StringOf(*format) != kTallyFormat) {
    return Fail(why, std::string("line 1: format: not \"") + kTallyFormat + "\": this is not a mirelprobe tally");
  }
  const JsonValue* version = Member(header, "version");
  if (!version || !version->IsInt() || version->GetInt() != kTallyVersion) {
    return Fail(why, "line 1: version: not a version this tool reads (" + std::to_string(kTallyVersion) + ")");
  }
  return true;
}

// The header must already be known to be an object. A keywords member that is missing or no object
// leaves entries and source null, so the one test below covers those cases too.
bool ReadHeaderList(const JsonValue& header, TallyHeader& h, std::string& why) {
  const JsonValue* keywords = Member(header, "keywords");
  const JsonValue* entries = keywords && keywords->IsObject() ? Member(*keywords, "entries") : nullptr;
  const JsonValue* source = keywords && keywords->IsObject() ? Member(*keywords, "source") : nullptr;
  const JsonValue* hash = Member(header, "keywordsHash");
  const JsonValue* warnings = Member(header, "warnings");
  if (!entries || !entries->IsArray() || !source || !source->IsString() || !hash || !hash->IsString()) {
    return Fail(why, "line 1: keywords: expected the list the tally was made with, and its hash");
  }
  for (const JsonValue& e : entries->GetArray()) {
    if (!e.IsString()) return Fail(why, "line 1: keywords.entries: expected strings");
    h.keywords.push_back(mirel::ConvertUtf8ToWide(e.GetString(), e.GetStringLength()));
  }
  if (!warnings || !ReadNotes(*warnings, h.warnings)) return Fail(why, "line 1: warnings: expected the list's warnings");
  // keywords can be followed without a test here: entries was found, which proves it is an object.
  // The file name is optional and stays empty when absent.
  const JsonValue* shown = Member(*keywords, "file");
  h.file = shown && shown->IsString() ? StringOf(*shown) : std::string();
  h.hash = StringOf(*hash);
  h.source = StringOf(*source);
  return true;
}

// Folders are turned away before the open, which gives a clear reason instead of whatever the
// system says about opening one.
bool ReadHeader(const std::string& path, TallyHeader& h, std::string& why) {
  if (KindOfPath(path) == PathKind::Folder) return Fail(why, "is a folder, not a tally");
  JsonDocument header;
  return ReadHeaderLine(path, header, why) && ReadHeaderList(header, h, why);
}

}  // namespace

// Only the headers are read here; the machines wait for Load, which uses the paths kept. The first
// tally's list becomes the reference that every later one must match.
bool TallyReader::Open(const std::vector<std::string>& paths, std::string& error) {
  paths_ = paths;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    TallyHeader h;
    std::string why;
    if (!ReadHeader(paths[i], h, why)) {
      error = paths[i] + ": " + why;
      return false;
    }
    if (i == 0) {
      keywords_ = std::move(h.keywords);
      hash_ = h.hash;
      source_ = h.source;
      file_ = h.file;
      warnings_ = std::move(h.warnings);
    } else if (h.hash != hash_ || h.source != source_ || KeywordsHash(h.keywords) != hash_) {
      error = paths[i] + ": made with another keyword list than " + paths[0] + "; tallies merge only over one list";
      // An empty name sorts before any other, so one tally without a file name leaves the merged
      // list without one.
      return false;
    } else if (h.file < file_) {
      // Where each tally found the file may differ; the least name is shown, whatever the order.
      file_ = h.file;
    }
  }
  return true;
}

// The result points at this reader's keywords instead of owning a copy, so the reader must outlive
// it.
ListInUse TallyReader::list() const {
  ListInUse l;
  l.keywords = &keywords_;
  l.source = source_;
  l.file = file_;
  l.warnings = warnings_;
  return l;
}

namespace {

// After the last line: a read that failed, or a tally cut before its end line.
bool EndOfFile(const std::string& path, const LineReader& lines, bool ended, std::string& error) {
  // Asked before the end line, because a failed read also leaves ended false and would otherwise
  // be reported as a cut file.
  if (lines.failed()) {
    error = path + ": cannot read: " + std::string(std::strerror(lines.error()));
    return false;
  }
  if (!ended) {
    error = path + ": line " + std::to_string(lines.number() + 1) + ": the tally ends without its end line (cut off?)";
    return false;
  }
  return true;
}

}  // namespace

// One tally's lines after the header, read into the reader.
class TallyReader::FileLoad {
 public:
  FileLoad(TallyReader& reader, Configurations& configurations) : reader_(reader), configurations_(configurations) {}

  // false with error naming the line.
  bool Read(const std::string& line, bool tooLong, const std::string& where, std::string& error) {
    // Blank lines are passed over anywhere, even after the end line, where any other line is an
    // error.
    if (!tooLong && BlankLine(line)) return true;
    JsonDocument doc;
    std::string why;
    if (tooLong) {
      why = "longer than any line a tally holds";
    } else if (ended_) {
      why = "a line after the end line";
    } else if (!ParseDocument(doc, line, where, error)) {
      // The parser was given the place and the error text itself, so the prefix added below would
      // name the line twice.
      return false;
    } else if (Document(doc, why)) {
      return true;
    }
    error = where + why;
    return false;
  }
  bool ended() const { return ended_; }

 private:
  // false with why, without the line's place.
  bool Document(const JsonDocument& doc, std::string& why) {
    if (!doc.IsObject()) return Fail(why, "expected an object");
    // A machine line can have a configuration member too; the snapshot is what tells the two kinds
    // apart, so both are required here.
    if (const JsonValue* id = Member(doc, "configuration"); id && Member(doc, "snapshot")) {
      return ConfigurationLine(doc, *id, why);
    }
    if (const JsonValue* name = Member(doc, "machine")) return MachineLine(doc, *name, why);
    if (Member(doc, "end")) return EndLine(doc, why);
    return Fail(why, "neither a configuration, a machine nor the end line");
  }

  bool ConfigurationLine(const JsonValue& doc, const JsonValue& id, std::string& why) {
    if (!id.IsUint64()) return Fail(why, "configuration: expected a number");
    rapidjson::StringBuffer b;
    LineWriter w(b);
    // The snapshot was parsed as part of the line, but ParseSnapshot takes bytes, so it is written
    // out again for it.
    doc["snapshot"].Accept(w);
    const SnapshotRead read = ParseSnapshot(b.GetString(), b.GetSize());
    if (!read.ok) return Fail(why, "snapshot: " + read.error);
    mirel::KeywordList own;
    const JsonValue* ownList = Member(doc, "ownList");
    if (ownList && !OwnList(*ownList, own, why)) return false;
    // The key is this file's own id: two tallies may both have a configuration 0, and each finds
    // its own through its own map. The entries keep the pointer, not the id.
    local_[id.GetUint64()] = &configurations_.Assess(read.machine, ownList ? &own : nullptr);
    return true;
  }

  static bool OwnList(const JsonValue& v, mirel::KeywordList& own, std::string& why) {
    if (!v.IsArray()) return Fail(why, "ownList: expected an array of keywords");
    for (const JsonValue& k : v.GetArray()) {
      if (!k.IsString()) return Fail(why, "ownList: expected strings");
      own.push_back(mirel::ConvertUtf8ToWide(k.GetString(), k.GetStringLength()));
    }
    return true;
  }

  bool MachineLine(const JsonValue& doc, const JsonValue& name, std::string& why) {
    const JsonValue* origin = Member(doc, "origin");
    if (!name.IsString() || !origin || !origin->IsString()) return Fail(why, "machine: expected its name and origin");
    Entry e;
    e.name = StringOf(name);
    e.origin = StringOf(*origin);
    const JsonValue* id = Member(doc, "configuration");
    const JsonValue* error = Member(doc, "error");
    if (id) {
      // An id of another type and an unknown id both end as end(), so one message serves them. A
      // configuration must therefore come before its machines.
      const auto c = id->IsUint64() ? local_.find(id->GetUint64()) : local_.end();
      if (c == local_.end()) return Fail(why, "configuration: not one given on an earlier line");
      e.conf = c->second;
      const JsonValue* differs = Member(doc, "recordedDiffers");
      e.recordedDiffers = differs && differs->IsBool() && differs->GetBool();
    } else if (error && error->IsString()) {
      e.error = StringOf(*error);
    } else {
      return Fail(why, "machine: expected a configuration or an error");
    }
    // The entries of all tallies gather in the reader, while machines_ counts this file's alone.
    // After tallies of 3 and 4 machines there are 7 entries, and the second end line is still
    // checked against 4.
    reader_.entries_.push_back(std::move(e));
    ++machines_;
    return true;
  }

  bool EndLine(const JsonValue& doc, std::string& why) {
    const JsonValue* count = Member(doc, "machines");
    if (!count || !count->IsUint64() || count->GetUint64() != machines_) {
      return Fail(why, "the end line counts another number of machines than the tally holds (" +
                           std::to_string(machines_) + ")");
    }
    const JsonValue* notes = Member(doc, "notes");
    if (notes && !ReadNotes(*notes, reader_.notes_)) return Fail(why, "notes: expected notes");
    // Set only once the count and the notes have passed, so a faulty end line never makes the file
    // count as complete.
    ended_ = true;
    return true;
  }

  TallyReader& reader_;
  Configurations& configurations_;
  std::map<std::uint64_t, Configuration*> local_;  // the tally's configuration ids
  std::uint64_t machines_ = 0;
  bool ended_ = false;
};

bool TallyReader::LoadFile(const std::string& path, Configurations& configurations, std::string& error) {
  errno = 0;
  const FilePtr file(OpenFile(path, false));
  if (!file) {
    error = path + ": cannot open: " + ErrnoText(errno);
    return false;
  }
  LineReader lines(file.get(), kMaxTallyLineBytes);
  std::string line;
  bool tooLong = false;
  FileLoad load(*this, configurations);
  lines.Next(line, tooLong);  // the header, read by Open
  while (lines.Next(line, tooLong)) {
    if (!load.Read(line, tooLong, path + ": line " + std::to_string(lines.number()) + ": ", error)) return false;
  }
  return EndOfFile(path, lines, load.ended(), error);
}

// False leaves the entries read so far in the reader, unsorted, so the reader is of use only after
// true.
bool TallyReader::Load(Configurations& configurations, std::string& error) {
  for (const std::string& path : paths_) {
    if (!LoadFile(path, configurations, error)) return false;
  }
  // The order one replay over all the machines gives them in, whatever order the tallies came in.
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
    if (a.origin != b.origin) return OriginBefore(a.origin, b.origin);
    if (a.name != b.name) return a.name < b.name;
    return a.error < b.error;
  });
  // Ordered by text and then by code, so that the order of the input files does not show in the
  // notes.
  std::sort(notes_.begin(), notes_.end(),
            [](const Note& a, const Note& b) { return a.text != b.text ? a.text < b.text : a.code < b.code; });
  return true;
}

// Moves the texts out of the entry, so the machines can be gone through once only. MachineLine
// stores either a configuration or an error, which is why a set pointer is enough to decide ok.
bool TallyReader::Next(AssessedMachine& m) {
  if (next_ == entries_.size()) return false;
  Entry& e = entries_[next_++];
  m.name = std::move(e.name);
  m.origin = std::move(e.origin);
  m.ok = e.conf != nullptr;
  m.error = std::move(e.error);
  m.conf = e.conf;
  m.recordedDiffers = e.recordedDiffers;
  return true;
}

// With no machines the work counts as finished, which also avoids dividing zero by zero. One
// machine of four handed out gives 0.25.
double TallyReader::Done() const {
  return entries_.empty() ? 1.0 : static_cast<double>(next_) / static_cast<double>(entries_.size());
}

}  // namespace mirelprobe
