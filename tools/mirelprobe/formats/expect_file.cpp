/*
 * Reads, indexes and writes the files of expected verdicts, and words the reasons in them. Load
 * tells the line form from the older single document by the first line that is not blank, and both
 * paths hand their entries to Add, which keeps each distinct verdict once and lets names refer to
 * it by number. IndexNames must succeed before Take and NotTaken are used, as it finds duplicate
 * names and sets up the marks of what was taken. ExpectWriter writes the line form: Open puts the
 * header, Add a line per machine, and Commit the end line without which LoadLines refuses the
 * file.
 */
#include "expect_file.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include "json_lines.h"
#include "list_warnings.h"
#include "text_encoding.h"
#include "text_format.h"
#include "text_file.h"

namespace mirelprobe {

namespace {

// A line of a version 3 file: the header holds the list, as long as a report that holds one.
constexpr std::size_t kMaxExpectLineBytes = kMaxReportBytes;
// The written lines go to the file in pieces of about this size, not a call each.
constexpr std::size_t kWrittenPiece = 1 << 16;

// Twenty digits hold the largest 64-bit number, so the buffer cannot run short and the result
// needs no check.
void AppendNumber(std::string& k, std::uint64_t n) {
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, n);
  k.append(digits, r.ptr);
}

// The distinct verdicts are kept once each: this key tells them apart. A line
// the scan takes is keyed by its own text after the name instead, which opens
// with a comma where this opens with a digit (a verdict met in both forms is
// then kept twice, which changes nothing).
void KeyOf(const VerdictFields& f, std::string& k) {
  k.clear();
  k += f.discrete ? '1' : '0';
  k += f.unsupported ? '1' : '0';
  k += f.nameWritten ? '1' : '0';
  // The length before each text keeps neighbours apart: name "ab" with rule "c" gives "2:ab1:c",
  // name "a" with rule "bc" gives "1:a2:bc". The snapshot's name is left out, as machines share
  // verdicts.
  for (const std::string_view s : {f.name, f.rule, f.keyword, f.adapterName, f.insideWord}) {
    AppendNumber(k, s.size());
    k += ':';
    k += s;
  }
  k += f.known ? 'k' : 'u';
  AppendNumber(k, f.place);
  // The letter ends the digits of the place and tells adapter 0 from no adapter.
  if (f.hasAdapter) {
    k += 'a';
    AppendNumber(k, f.adapter);
  }
}

// The reading of one line as ExpectWriter writes it; each step false at the first byte it does not expect.
class LineScan {
 public:
  explicit LineScan(std::string_view line) : at_(line.data()), end_(line.data() + line.size()) {}

  bool Done() const { return at_ == end_; }
  // On a mismatch the position stays where it was, so a caller can try an optional member and go
  // on to the next.
  bool Literal(std::string_view s) {
    if (static_cast<std::size_t>(end_ - at_) < s.size() || std::memcmp(at_, s.data(), s.size()) != 0) return false;
    at_ += s.size();
    return true;
  }
  // A string with no escape and no control character: its bytes are its value.
  bool String(std::string_view& out) {
    // Unlike Literal, a failure further in leaves the position moved; the callers give up the line
    // then. The result is a view into the line.
    if (at_ == end_ || *at_ != '"') return false;
    const char* begin = ++at_;
    for (; at_ != end_; ++at_) {
      const auto c = static_cast<unsigned char>(*at_);
      if (c == '"') {
        // The length is taken up to the closing quote, and the same step moves past it.
        out = std::string_view(begin, static_cast<std::size_t>(at_++ - begin));
        return true;
      }
      // An escaped string has a value other than its bytes, so the line is left to the JSON
      // parser.
      if (c == '\\' || c < 0x20) return false;
    }
    return false;
  }
  bool Bool(bool& out) {
    // When neither word is there, out is false and so is the result; only the result tells this
    // from a real false.
    out = Literal("true");
    return out || Literal("false");
  }
  // Digits as the writer gives them (no sign, no leading zero, no fraction), within 32 bits.
  bool Uint(std::uint32_t& out) {
    const char* begin = at_;
    std::uint64_t n = 0;
    while (at_ != end_ && *at_ >= '0' && *at_ <= '9' && at_ - begin < 10) n = n * 10 + static_cast<unsigned>(*at_++ - '0');
    const std::size_t digits = static_cast<std::size_t>(at_ - begin);
    // The loop stops after ten digits, which 64 bits hold easily, so 4294967296 is seen as too
    // large rather than wrapping to 0. "0" passes, "07" does not.
    if (digits == 0 || (digits > 1 && *begin == '0') || n > 0xFFFFFFFFu) return false;
    // An eleventh digit means the number went on past what was read.
    if (at_ != end_ && *at_ >= '0' && *at_ <= '9') return false;
    out = static_cast<std::uint32_t>(n);
    return true;
  }

 private:
  const char* at_;
  const char* end_;
};

}  // namespace

// Fills name and e from one parsed entry. On false, error names the field after where, and name
// and e may be partly filled. An entry without a rule is accepted and leaves the reason not known.
bool ReadVerdictEntry(const JsonValue& v, const std::string& where, std::string& name, ExpectedVerdict& e,
                      std::string& error) {
  auto fail = [&](const std::string& field, const std::string& what) {
    error = where + field + ": " + what;
    return false;
  };
  // Must come first, since FindMember may be called on an object only.
  if (!v.IsObject()) return fail("", "expected an object");
  const auto snapshot = v.FindMember("snapshot");
  const auto discrete = v.FindMember("discrete");
  const auto unsupported = v.FindMember("unsupported");
  const auto nameMember = v.FindMember("name");
  if (snapshot == v.MemberEnd() || !snapshot->value.IsString()) return fail(".snapshot", "expected a file name");
  if (discrete == v.MemberEnd() || !discrete->value.IsBool()) return fail(".discrete", "expected true or false");
  if (unsupported == v.MemberEnd() || !unsupported->value.IsBool()) return fail(".unsupported", "expected true or false");
  // Null states that no name was written; a missing member is an error, so the two are not
  // confused.
  if (nameMember == v.MemberEnd() || !(nameMember->value.IsString() || nameMember->value.IsNull())) {
    return fail(".name", "expected a string, or null for not written");
  }
  // Assigned with its length, so a NUL inside the name does not cut it short.
  name.assign(snapshot->value.GetString(), snapshot->value.GetStringLength());
  e.verdict.discrete = discrete->value.GetBool();
  e.verdict.unsupported = unsupported->value.GetBool();
  e.verdict.nameWritten = nameMember->value.IsString();
  if (e.verdict.nameWritten) e.verdict.name.assign(nameMember->value.GetString(), nameMember->value.GetStringLength());
  return ReadWhy(v, where, e.why, error);
}

// Takes the first reason for the unsupported answer as the one that counts, so x.unsupported must
// not be empty. Texts are turned into UTF-8 here, the form the expect file and the report texts
// use.
Why WhyOf(const Explanation& x, const Machine& m) {
  Why w;
  w.known = true;
  const Reason& r = x.unsupported.front();
  w.rule = r.rule;
  // Other rules leave the keyword empty and the place as it was by default.
  if (r.rule == "keyword") {
    w.keyword = mirel::ConvertWideToUtf8(r.keyword);
    w.place = r.place;
  }
  w.hasAdapter = r.hasAdapter;
  w.adapter = r.adapter;
  for (const AdapterRecord& a : m.enumeration.records) {
    // Matched by the adapter's own index, not by its position in records: where a description
    // failed, the indices have a gap.
    if (!r.hasAdapter || a.index != r.adapter) continue;
    w.adapterName = mirel::ConvertWideToUtf8(a.description.view());
    if (r.rule == "keyword") {
      std::u16string word;
      // The keyword is looked for in the lowered name, so the word kept is in lowered form too. It
      // stays empty when InsideWord says no.
      if (InsideWord(r.keyword, LoweredName(a.description.view()).view(), &word)) w.insideWord = mirel::ConvertWideToUtf8(word);
    }
  }
  return w;
}

// The full wording for one machine, with the place in the list and the adapter's number: keyword
// "g41" (place 3) in #0 "Intel G41".
std::string WhyText(const Why& w) {
  if (!w.known) return "(the expect file keeps no reason)";
  std::string text = w.rule == "keyword" ? "keyword " + Quote(w.keyword) + " (place " + std::to_string(w.place) + ")"
                                         : "rule " + w.rule;
  if (w.hasAdapter) {
    text += (w.rule == "keyword" ? " in #" : " at #") + std::to_string(w.adapter);
    if (!w.adapterName.empty()) text += " " + Quote(w.adapterName);
  }
  if (!w.insideWord.empty()) text += ", inside the word " + Quote(w.insideWord);
  return text;
}

// Leaves out the place and the adapter's number, so machines that differ only there read alike.
// Groups builds its keys from this text: a change of wording that adds or drops a detail also
// changes which machines fall together.
std::string WhyGroupText(const Why& w) {
  if (!w.known) return "(no reason kept)";
  std::string text = w.rule == "keyword" ? "keyword " + Quote(w.keyword) : "rule " + w.rule;
  if (w.hasAdapter && !w.adapterName.empty()) text += (w.rule == "keyword" ? " in " : " at ") + Quote(w.adapterName);
  if (!w.insideWord.empty()) text += ", inside the word " + Quote(w.insideWord);
  return text;
}

// The place, the adapter's index and the word around the keyword do not count: a keyword moved
// from place 3 to 7 in the list is still the same reason.
bool SameReason(const Why& a, const Why& b) {
  return a.known == b.known && a.rule == b.rule && a.keyword == b.keyword && a.adapterName == b.adapterName;
}

// Expects v to be an object and why to be fresh, as members the entry lacks are left as they are
// in why. Apart from the rule, each member is optional but must have the right type when present.
bool ReadWhy(const JsonValue& v, const std::string& where, Why& why, std::string& error) {
  auto fail = [&](const std::string& field, const std::string& what) {
    error = where + "." + field + ": " + what;
    return false;
  };
  const auto rule = v.FindMember("rule");
  if (rule == v.MemberEnd()) return true;  // as version 1 wrote it
  if (!rule->value.IsString()) return fail("rule", "expected a rule such as \"keyword\"");
  why.known = true;
  why.rule.assign(rule->value.GetString(), rule->value.GetStringLength());
  const auto keyword = v.FindMember("keyword");
  if (keyword != v.MemberEnd()) {
    if (!keyword->value.IsString()) return fail("keyword", "expected a string");
    why.keyword.assign(keyword->value.GetString(), keyword->value.GetStringLength());
  }
  const auto place = v.FindMember("place");
  if (place != v.MemberEnd()) {
    // Turns away negative numbers, fractions and values over 32 bits.
    if (!place->value.IsUint()) return fail("place", "expected a place in the list, from 1");
    why.place = place->value.GetUint();
  }
  const auto adapter = v.FindMember("adapter");
  if (adapter != v.MemberEnd()) {
    if (!adapter->value.IsUint()) return fail("adapter", "expected an adapter index");
    // The flag is what tells adapter 0 from an entry that names no adapter.
    why.hasAdapter = true;
    why.adapter = adapter->value.GetUint();
  }
  for (const auto& [name, out] : {std::pair<const char*, std::string*>{"adapterName", &why.adapterName},
                                  std::pair<const char*, std::string*>{"insideWord", &why.insideWord}}) {
    const auto m = v.FindMember(name);
    if (m == v.MemberEnd()) continue;
    if (!m->value.IsString()) return fail(name, "expected a string");
    out->assign(m->value.GetString(), m->value.GetStringLength());
  }
  return true;
}

// The 64-bit FNV-1a hash over the entries' UTF-16 units, in list order, so the same keywords in
// another order give another hash.
std::string KeywordsHash(const mirel::KeywordList& list) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  auto unit = [&](char16_t u) {
    // Low byte first by arithmetic, so the result does not depend on the machine's byte order.
    for (unsigned char b : {static_cast<unsigned char>(u & 0xFF), static_cast<unsigned char>(u >> 8)}) {
      h ^= b;
      h *= 0x100000001b3ull;
    }
  };
  for (std::size_t i = 0; i < list.size(); ++i) {
    for (char16_t u : list[i]) unit(u);
    // A zero unit ends each entry; without it the lists "ab", "c" and "a", "bc" would hash alike.
    unit(0);
  }
  static const char digits[] = "0123456789abcdef";
  std::string text = "fnv1a64:";
  // From the top four bits down, which gives 16 digits with leading zeros kept.
  for (int shift = 60; shift >= 0; shift -= 4) text += digits[(h >> shift) & 0xF];
  return text;
}

// The texts in the result are views into snapshot and e, so both must outlive it. EntryOf makes
// the copy that stands alone.
VerdictFields FieldsOf(std::string_view snapshot, const ExpectedVerdict& e) {
  VerdictFields f;
  f.snapshot = snapshot;
  f.discrete = e.verdict.discrete;
  f.unsupported = e.verdict.unsupported;
  f.nameWritten = e.verdict.nameWritten;
  f.name = e.verdict.name;
  f.known = e.why.known;
  f.rule = e.why.rule;
  f.keyword = e.why.keyword;
  f.place = e.why.place;
  f.hasAdapter = e.why.hasAdapter;
  f.adapter = e.why.adapter;
  f.adapterName = e.why.adapterName;
  f.insideWord = e.why.insideWord;
  return f;
}

// The snapshot's name is dropped here, as one entry serves all machines with this verdict.
ExpectedVerdict EntryOf(const VerdictFields& f) {
  ExpectedVerdict e;
  e.verdict.discrete = f.discrete;
  e.verdict.unsupported = f.unsupported;
  e.verdict.nameWritten = f.nameWritten;
  e.verdict.name = f.name;
  e.why.known = f.known;
  e.why.rule = f.rule;
  e.why.keyword = f.keyword;
  e.why.place = f.place;
  e.why.hasAdapter = f.hasAdapter;
  e.why.adapter = f.adapter;
  e.why.adapterName = f.adapterName;
  e.why.insideWord = f.insideWord;
  return e;
}

// A quick reading that accepts only the exact member order and spacing of a written line. False
// means just that the JSON parser should have the line, not that it is wrong, and f may then be
// half filled.
bool ScanVerdictLine(std::string_view line, VerdictFields& f) {
  LineScan in(line);
  if (!in.Literal("{\"snapshot\":") || !in.String(f.snapshot) || !in.Literal(",\"discrete\":") || !in.Bool(f.discrete) ||
      !in.Literal(",\"unsupported\":") || !in.Bool(f.unsupported) || !in.Literal(",\"name\":")) {
    return false;
  }
  // Anything but null must then be a string, or the scan ends.
  f.nameWritten = !in.Literal("null");
  f.name = {};
  if (f.nameWritten && !in.String(f.name)) return false;
  // A line without a rule is left to the parser, so a scanned verdict has a known reason.
  if (!in.Literal(",\"rule\":") || !in.String(f.rule)) return false;
  f.known = true;
  // Cleared first, because the optional members below are set only when the line has them.
  f.keyword = f.adapterName = f.insideWord = {};
  f.adapter = 0;
  // A member that is absent is passed over; one that is present with a value the scan cannot take
  // ends the scan. The optional members below follow the same pattern, in this fixed order.
  if (in.Literal(",\"keyword\":") && !in.String(f.keyword)) return false;
  std::uint32_t place = 0;
  if (in.Literal(",\"place\":") && !in.Uint(place)) return false;
  f.place = place;
  f.hasAdapter = in.Literal(",\"adapter\":");
  if (f.hasAdapter && !in.Uint(f.adapter)) return false;
  if (in.Literal(",\"adapterName\":") && !in.String(f.adapterName)) return false;
  if (in.Literal(",\"insideWord\":") && !in.String(f.insideWord)) return false;
  // A further member, or a space after the brace, also sends the line to the parser.
  return in.Literal("}") && in.Done();
}

namespace {

std::string TwiceError(const std::string& where, std::string_view name) {
  return where + ".snapshot: \"" + std::string(name) + "\" listed twice";
}

}  // namespace

// Puts one entry at the end of names_ and verdictOf_ together, so that one number finds both its
// name and its verdict. Duplicates are not noticed here but in IndexNames, once the names are in.
void ExpectIndex::Add(const VerdictFields& f, std::string_view key, std::uint64_t line) {
  bool fresh = false;
  const std::uint32_t d = distinctKeys_.Insert(key, fresh);
  // distinct_ grows only for a new key, so its positions must keep step with the numbers
  // distinctKeys_ gives out.
  if (fresh) distinct_.push_back(EntryOf(f));
  names_.Append(f.snapshot);
  verdictOf_.push_back(d);
  // Line numbers are kept for the line form only; older files name an entry by its place in the
  // array.
  if (version_ == kExpectVersion) lineOf_.push_back(line);
}

// Run once after the last Add. A duplicate is reported at the number the table returns, by line or
// by array place depending on the version.
bool ExpectIndex::IndexNames(std::string& error) {
  const std::uint32_t twice = names_.IndexAppended();
  if (twice == NameTable::kNone) {
    taken_.assign(names_.size(), false);
    // Only the message about a duplicate needs the line numbers, so their memory is given back.
    lineOf_ = {};
    return true;
  }
  const std::string where = version_ == kExpectVersion ? "line " + std::to_string(lineOf_[twice])
                                                       : "verdicts[" + std::to_string(twice) + "]";
  error = TwiceError(where, names_.Name(twice));
  return false;
}

// Returns false in either case. A name listed twice among the entries read so far replaces the
// error found later, so the caller hears of that duplicate instead.
bool ExpectIndex::FailAfterNames(std::string& error) {
  std::string twice;
  if (!IndexNames(twice)) error = twice;
  return false;
}

bool ExpectIndex::LoadDocument(const JsonDocument& doc, std::string& error) {
  const auto verdicts = doc.FindMember("verdicts");
  if (verdicts == doc.MemberEnd() || !verdicts->value.IsArray()) {
    error = "verdicts: expected an array";
    return false;
  }
  for (rapidjson::SizeType i = 0; i < verdicts->value.Size(); ++i) {
    const std::string where = "verdicts[" + std::to_string(i) + "]";
    std::string name;
    ExpectedVerdict e;
    if (!ReadVerdictEntry(verdicts->value[i], where, name, e, error)) return FailAfterNames(error);
    const VerdictFields f = FieldsOf(name, e);
    KeyOf(f, key_);
    // The line number is 0 because Add does not keep it for these versions.
    Add(f, key_, 0);
  }
  return IndexNames(error);
}

// Reads the file again from its start, since the caller has already taken lines from its own
// handle while looking for a header.
bool ExpectIndex::LoadWhole(const std::string& path, std::string& error) {
  const FileRead whole = ReadFileLimited(path, kMaxExpectBytes, "an expect file of version 1 or 2");
  if (!whole.ok) {
    error = whole.error;
    return false;
  }
  // Read in any other encoding, the lines of version 3 would be taken for a broken version 1.
  error = NotUtf8Error(whole.bytes, "expect files");
  if (!error.empty()) return false;
  JsonDocument doc;
  if (!ParseJsonWithin(whole.bytes, JsonBounds{kMostJsonDepth, kMostExpectValues}, doc, error)) return false;
  if (!doc.IsObject()) {
    error = "root: expected an object";
    return false;
  }
  const auto format = doc.FindMember("format");
  if (format == doc.MemberEnd() || !format->value.IsString() || std::string(format->value.GetString()) != kExpectFormat) {
    error = std::string("format: not \"") + kExpectFormat + "\": this is not a mirelprobe expect file";
    return false;
  }
  const auto version = doc.FindMember("version");
  if (version == doc.MemberEnd() || !version->value.IsInt() || version->value.GetInt() < 1 ||
      version->value.GetInt() > 2) {
    error = "version: not a version this tool reads in one document (1 or 2; version " +
            std::to_string(kExpectVersion) + " is written in lines)";
    return false;
  }
  // Set before the entries are read, as Add and IndexNames choose by it.
  version_ = version->value.GetInt();
  return LoadDocument(doc, error);
}

// Relies on ReadLineHeader having found a format member, which is why format is used without a
// check for its absence. The version is checked again, now for an exact match.
bool ExpectIndex::ReadHeader(const JsonDocument& header, const std::string& at, std::string& error) {
  const auto format = header.FindMember("format");
  if (!format->value.IsString() || std::string(format->value.GetString()) != kExpectFormat) {
    error = at + "format: not \"" + kExpectFormat + "\": this is not a mirelprobe expect file";
    return false;
  }
  const auto version = header.FindMember("version");
  if (version == header.MemberEnd() || !version->value.IsInt() || version->value.GetInt() != kExpectVersion) {
    error = at + "version: not a version this tool reads in lines (" + std::to_string(kExpectVersion) + ")";
    return false;
  }
  version_ = kExpectVersion;
  const auto keywords = header.FindMember("keywords");
  // A header without keywords is accepted.
  if (keywords == header.MemberEnd()) return true;
  const auto entries = keywords->value.IsObject() ? keywords->value.FindMember("entries") : keywords->value.MemberEnd();
  if (!keywords->value.IsObject() || entries == keywords->value.MemberEnd() || !entries->value.IsArray()) {
    error = at + "keywords.entries: expected the array of keywords the file was made with";
    return false;
  }
  // The entries are checked for their type but not kept.
  for (const JsonValue& e : entries->value.GetArray()) {
    if (!e.IsString()) {
      error = at + "keywords.entries: expected strings";
      return false;
    }
  }
  return true;
}

namespace {

// The first line tells the versions apart: version 3 opens with a whole header
// object; an older file is one document over many lines.
bool ReadLineHeader(LineReader& lines, JsonDocument& header) {
  std::string line;
  bool tooLong = false;
  // Stops at the first line that is not blank, at one that is too long, or at the end.
  while (lines.Next(line, tooLong) && !tooLong && BlankLine(line)) {
  }
  // A failed parse is no error here: the first line of an older file is often only an opening
  // brace, so the message is dropped.
  std::string ignored;
  // The order matters, as each test makes the next one valid. Versions above the current one pass
  // too, so that ReadHeader can name the version as the trouble instead of the file being parsed
  // as one document.
  return !tooLong && !line.empty() && ParseDocument(header, line, "", ignored) && header.IsObject() &&
         header.HasMember("format") && header.HasMember("version") && header["version"].IsInt() &&
         header["version"].GetInt() >= kExpectVersion;
}

}  // namespace

bool ExpectIndex::Load(const std::string& path, std::string& error) {
  if (KindOfPath(path) == PathKind::Folder) {
    error = "is a folder, not a file";
    return false;
  }
  // Cleared so that the text below cannot come from an earlier call.
  errno = 0;
  const FilePtr file(OpenFile(path, false));
  if (!file) {
    error = "cannot open: " + ErrnoText(errno);
    return false;
  }
  LineReader lines(file.get(), kMaxExpectLineBytes);
  JsonDocument header;
  if (!ReadLineHeader(lines, header)) return LoadWhole(path, error);
  // The reader's number is that of the header itself, with blank lines before it counted.
  if (!ReadHeader(header, "line " + std::to_string(lines.number()) + ": ", error)) return false;
  return LoadLines(lines, error);
}

bool ExpectIndex::LoadLines(LineReader& lines, std::string& error) {
  std::string_view line;
  bool tooLong = false;
  bool ended = false;
  while (lines.Next(line, tooLong)) {
    if (!LoadLine(line, tooLong, lines.number(), ended, error)) return FailAfterNames(error);
  }
  // Next returns false for a failed read as well as for the end, so this is asked before the end
  // line is missed; otherwise a read error would be reported as a file cut off.
  if (lines.failed()) {
    error = "cannot read: " + ErrnoText(lines.error());
    return FailAfterNames(error);
  }
  if (!ended) {
    error = "line " + std::to_string(lines.number() + 1) + ": the file ends without its end line (cut off?)";
    return FailAfterNames(error);
  }
  return IndexNames(error);
}

// Takes one line after the header: blank, a verdict, or the end line. The scan is tried first, and
// the parser gets what the scan refuses.
bool ExpectIndex::LoadLine(std::string_view line, bool tooLong, std::uint64_t number, bool& ended,
                           std::string& error) {
  auto where = [number] { return "line " + std::to_string(number); };
  if (tooLong) {
    error = where() + ": longer than " + std::to_string(kMaxExpectLineBytes >> 20) + " MiB";
    return false;
  }
  if (BlankLine(line)) return true;
  // Blank lines have returned already, so they may follow the end line.
  if (ended) {
    error = where() + ": a line after the end line";
    return false;
  }
  VerdictFields scanned;
  if (ScanVerdictLine(line, scanned)) {
    // The name's closing quote is where its text ends.
    const auto afterName = static_cast<std::size_t>(scanned.snapshot.data() + scanned.snapshot.size() + 1 - line.data());
    // The rest of the line serves as the key and spares building one. In
    // {"snapshot":"a","discrete":true the name starts at 13, so the key starts at 13 + 1 + 1 = 15,
    // the comma.
    Add(scanned, line.substr(afterName), number);
    return true;
  }
  JsonDocument doc;
  if (!ParseDocument(doc, std::string(line), where() + ": ", error)) return false;
  // Any object with an "end" member counts as the end line, whatever the member's value.
  if (doc.IsObject() && doc.HasMember("end")) {
    ended = CheckEndLine(doc, where(), error);
    return ended;
  }
  std::string name;
  ExpectedVerdict e;
  if (!ReadVerdictEntry(doc, where(), name, e, error)) return false;
  const VerdictFields f = FieldsOf(name, e);
  KeyOf(f, key_);
  Add(f, key_, number);
  return true;
}

// Compares the stated count with the names added so far, which shows lines lost from the middle of
// a file that still has its end line.
bool ExpectIndex::CheckEndLine(const JsonDocument& doc, const std::string& where, std::string& error) const {
  const auto count = doc.FindMember("verdicts");
  if (count == doc.MemberEnd() || !count->value.IsUint64() || count->value.GetUint64() != names_.size()) {
    error = where + ": the end line counts another number of verdicts than the file holds (" +
            std::to_string(names_.size()) + ")";
    return false;
  }
  return true;
}

// Finds the expected verdict for a machine and marks it as taken; null, with number at kNone, when
// the file does not have it. A name asked for twice is found twice. The pointer leads into
// distinct_, where machines with equal verdicts share an element.
const ExpectedVerdict* ExpectIndex::Take(const std::string& name, std::uint32_t& number) {
  // A corpus checked against its expect file mostly comes in the file's order:
  // the name after the last one taken is tried before the table.
  number = next_ < names_.size() && names_.Name(next_) == name ? next_ : names_.Find(name);
  if (number == NameTable::kNone) return nullptr;
  // Moves only on a hit: after entry 4 the guess is 5, a name missing from the file leaves it at
  // 5, and a jump to 9 makes it 10.
  next_ = number + 1;
  taken_[number] = true;
  return &distinct_[verdictOf_[number]];
}

// The entries no Take has asked for, in the file's order: after a whole run, the machines that
// were removed.
std::vector<std::pair<std::string, const ExpectedVerdict*>> ExpectIndex::NotTaken() const {
  std::vector<std::pair<std::string, const ExpectedVerdict*>> out;
  for (std::uint32_t n = 0; n < names_.size(); ++n) {
    if (!taken_[n]) out.emplace_back(std::string(names_.Name(n)), &distinct_[verdictOf_[n]]);
  }
  return out;
}

// Starts the file with its header. Format and version must be there, as ReadLineHeader knows the
// line form by them.
bool ExpectWriter::Open(const std::string& path, bool replace, const std::vector<std::string>& keep,
                        const std::string& listSource, const std::string& listFile, const mirel::KeywordList& list,
                        std::string& error) {
  if (!file_.Open(path, replace, keep, error)) return false;
  rapidjson::StringBuffer b;
  JsonWriter w(b);
  w.StartObject();
  w.Key("format");
  w.String(kExpectFormat);
  w.Key("version");
  w.Int(kExpectVersion);
  WriteKeywords(w, listSource, listFile.empty() ? nullptr : &listFile, list);
  w.Key("keywordsHash");
  w.String(KeywordsHash(list).c_str());
  w.EndObject();
  // Made one line because the reader parses only the first line that is not blank as the header.
  file_.Write(OneLine(std::string(b.GetString(), b.GetSize())));
  return true;
}

// The part of a line after the name: it opens with a comma and closes the object, so it is no JSON
// document alone. Machines with the same verdict can share one part.
std::string VerdictPart(const Verdict& v, const Why& why) {
  std::string part;
  JsonLineWriter w(part, true);
  WriteVerdictMembers(w, v);
  WriteWhy(w, why);
  w.EndObject();
  return part;
}

// Opens the object and writes the name; the closing brace comes with verdictPart, so w is not
// ended here. The part goes straight to out, behind what the writer has put there.
void AppendVerdictLine(std::string& out, const std::string& name, std::string_view verdictPart) {
  JsonLineWriter w(out);
  w.StartObject();
  w.Key("snapshot");
  WriteCleanText(w, name);
  out += verdictPart;
}

void ExpectWriter::Add(const std::string& name, std::string_view verdictPart) {
  AppendVerdictLine(lines_, name, verdictPart);
  lines_ += '\n';
  // 1 << 16 is 65536 bytes. Lines still below that wait in lines_ until a later Add or Commit.
  if (lines_.size() >= kWrittenPiece) {
    file_.Write(lines_);
    lines_.clear();
  }
  ++count_;
}

// Writes the lines still gathered together with the end line, and only then commits the file.
// After two machines the end line is {"end":true,"verdicts":2}, the count CheckEndLine compares.
bool ExpectWriter::Commit(std::string& error) {
  lines_ += "{\"end\":true,\"verdicts\":" + std::to_string(count_) + "}\n";
  file_.Write(lines_);
  lines_.clear();
  return file_.Commit(error);
}

}  // namespace mirelprobe
