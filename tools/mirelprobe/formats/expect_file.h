#pragma once
// The expect file: the verdicts a keyword list gives over a corpus, one per
// machine name, with the reason of each and (since version 3) the list that gave
// them. Version 3 is written and read as a stream of lines, so it is readable at
// any size the tool can write; versions 1 and 2 (one JSON document) still load.
#include <rapidjson/stringbuffer.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "core_interface.h"
#include "explain.h"
#include "json_lines.h"
#include "json_util.h"
#include "name_table.h"
#include "reader_limits.h"
#include "text_file.h"

namespace mirelprobe {

constexpr const char* kExpectFormat = "mirelprobe-expect";
// 2 added each verdict's reason; 3 made the file lines (a header with the list,
// a line per verdict, an end line with the count). 1 and 2 still load.
constexpr int kExpectVersion = 3;

// Why the unsupported flag is what it is, as an expect file keeps it.
struct Why {
  bool known = false;  // version 1 expect files keep no reason
  std::string rule;
  std::string keyword;  // UTF-8, when the rule is keyword
  std::size_t place = 0;
  bool hasAdapter = false;
  std::uint32_t adapter = 0;
  std::string adapterName;  // UTF-8, as enumerated
  std::string insideWord;   // the word a keyword hit sits inside, or empty
};

Why WhyOf(const Explanation& x, const Machine& m);
// "keyword "hd" (place 7) in #0 "Intel(R) UHD Graphics 630", inside the word "uhd"".
std::string WhyText(const Why& w);
// What groups machines: rule, keyword and adapter name, not the adapter's index.
// "keyword "hd" in "Intel(R) UHD Graphics 630", inside the word "uhd"", "rule none".
std::string WhyGroupText(const Why& w);
bool SameReason(const Why& a, const Why& b);

// The members of a Why, into the object being written.
template <typename Writer>
void WriteWhy(Writer& w, const Why& why) {
  auto text = [&](const std::string& s) { WriteCleanText(w, s); };
  w.Key("rule");
  text(why.rule);
  if (why.rule == "keyword") {
    w.Key("keyword");
    text(why.keyword);
    w.Key("place");
    w.Uint64(why.place);
  }
  if (why.hasAdapter) {
    w.Key("adapter");
    w.Uint(why.adapter);
    w.Key("adapterName");
    text(why.adapterName);
  }
  if (!why.insideWord.empty()) {
    w.Key("insideWord");
    text(why.insideWord);
  }
}

// The three answers as members of the object being written: expect lines, reports and batch rows.
template <typename Writer>
void WriteVerdictMembers(Writer& w, const Verdict& v) {
  w.Key("discrete");
  w.Bool(v.discrete);
  w.Key("unsupported");
  w.Bool(v.unsupported);
  w.Key("name");
  if (v.nameWritten) {
    WriteCleanText(w, v.name);
  } else {
    w.Null();
  }
}

// Reads a Why from the object's members; where names it in the error.
bool ReadWhy(const JsonValue& v, const std::string& where, Why& why, std::string& error);

struct ExpectedVerdict {
  Verdict verdict;
  Why why;
};

// A verdict entry's members as views: into a line's text, or into an entry.
struct VerdictFields {
  std::string_view snapshot;
  bool discrete = false;
  bool unsupported = false;
  bool nameWritten = false;
  std::string_view name;
  bool known = false;
  std::string_view rule;
  std::string_view keyword;
  std::size_t place = 0;
  bool hasAdapter = false;
  std::uint32_t adapter = 0;
  std::string_view adapterName;
  std::string_view insideWord;
};

VerdictFields FieldsOf(std::string_view snapshot, const ExpectedVerdict& e);
ExpectedVerdict EntryOf(const VerdictFields& f);

// A verdict line exactly as ExpectWriter writes it (its members in its order,
// strings without escapes, numbers in plain digits), read without a document: a
// million lines cost no million documents. false for any other line, which the
// document reading then decides (out is then left half written); an accepted
// line reads as the document would.
bool ScanVerdictLine(std::string_view line, VerdictFields& out);

// A verdict entry from its document; where names it in the error.
bool ReadVerdictEntry(const JsonValue& v, const std::string& where, std::string& name, ExpectedVerdict& e,
                      std::string& error);

// "fnv1a64:0123456789abcdef": FNV-1a over each entry's UTF-16 units, low byte
// first, each entry followed by a zero unit (no entry holds one).
std::string KeywordsHash(const mirel::KeywordList& list);

// An expect file held as an index: each name with the number of its verdict
// among the distinct ones (few: they follow the configurations).
class ExpectIndex {
 public:
  // Reads the file (any version); false with error (one line, its place in the file).
  bool Load(const std::string& path, std::string& error);

  // The expected verdict of this name, now marked replayed; null when the file
  // has none. number: the name's number in the file (from 0), or NameTable::kNone.
  const ExpectedVerdict* Take(const std::string& name, std::uint32_t& number);
  // Each name never taken, in the file's order.
  std::vector<std::pair<std::string, const ExpectedVerdict*>> NotTaken() const;

  std::size_t size() const { return names_.size(); }

 private:
  // key: what tells its verdict apart (KeyOf); line: where a version 3 file
  // holds it. Each name is looked for only when all are read (IndexNames).
  void Add(const VerdictFields& f, std::string_view key, std::uint64_t line);
  // The names indexed; false with the error of the first one listed twice.
  bool IndexNames(std::string& error);
  // false with error, unless a name listed twice came before it: then with that error.
  bool FailAfterNames(std::string& error);
  bool LoadDocument(const JsonDocument& doc, std::string& error);
  bool LoadWhole(const std::string& path, std::string& error);
  // Version 3: the lines after the header.
  bool LoadLines(LineReader& lines, std::string& error);
  bool LoadLine(std::string_view line, bool tooLong, std::uint64_t number, bool& ended, std::string& error);
  bool CheckEndLine(const JsonDocument& doc, const std::string& where, std::string& error) const;
  bool ReadHeader(const JsonDocument& header, const std::string& at, std::string& error);

  int version_ = 0;
  std::vector<ExpectedVerdict> distinct_;
  NameTable distinctKeys_;  // of distinct_, in its order
  std::string key_;         // the key of the entry being added, its buffer kept
  NameTable names_;                  // in the file's order
  std::vector<std::uint32_t> verdictOf_;  // of each name, in distinct_
  std::vector<bool> taken_;               // of each name, once indexed
  std::vector<std::uint64_t> lineOf_;     // of each name while a version 3 file is read
  std::uint32_t next_ = 0;                // the number after the one last taken
};

// A verdict line's members after its name, closing its object: the same bytes
// for every machine of one configuration, so worked out once for them all.
std::string VerdictPart(const Verdict& v, const Why& why);
// A verdict line of a version 3 file, without its line feed.
void AppendVerdictLine(std::string& out, const std::string& name, std::string_view verdictPart);

// Writes a version 3 expect file beside its place while the batch runs, and
// puts it in place only when the whole corpus was written (Commit).
class ExpectWriter {
 public:
  // false with error when the file may not be written or cannot be started.
  bool Open(const std::string& path, bool replace, const std::vector<std::string>& keep, const std::string& listSource,
            const std::string& listFile, const mirel::KeywordList& list, std::string& error);
  // verdictPart: VerdictPart of the machine's verdict and reason.
  void Add(const std::string& name, std::string_view verdictPart);
  // Writes the end line and moves the file into place.
  bool Commit(std::string& error);
  void Abandon() { file_.Abandon(); }

  std::uint64_t count() const { return count_; }
  std::uint64_t bytes() const { return file_.bytes() + lines_.size(); }

 private:
  StagedFile file_;
  std::uint64_t count_ = 0;
  std::string lines_;  // written to the file a piece at a time
};

}  // namespace mirelprobe
