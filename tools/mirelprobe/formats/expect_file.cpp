#include "expect_file.h"

#include <rapidjson/error/en.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "json_lines.h"
#include "keyword_check.h"
#include "list_warnings.h"
#include "text_format.h"
#include "text_file.h"

namespace mirelprobe {

namespace {

// A line of a version 3 file: the header holds the list, as long as a report that holds one.
constexpr std::size_t kMaxExpectLineBytes = kMaxReportBytes;

std::string ErrnoText(int err) { return err ? std::strerror(err) : "unknown error"; }

bool ReadVerdictEntry(const JsonValue& v, const std::string& where, std::string& name, ExpectedVerdict& e,
                      std::string& error) {
  auto fail = [&](const std::string& field, const std::string& what) {
    error = where + field + ": " + what;
    return false;
  };
  if (!v.IsObject()) return fail("", "expected an object");
  const auto snapshot = v.FindMember("snapshot");
  const auto discrete = v.FindMember("discrete");
  const auto unsupported = v.FindMember("unsupported");
  const auto nameMember = v.FindMember("name");
  if (snapshot == v.MemberEnd() || !snapshot->value.IsString()) return fail(".snapshot", "expected a file name");
  if (discrete == v.MemberEnd() || !discrete->value.IsBool()) return fail(".discrete", "expected true or false");
  if (unsupported == v.MemberEnd() || !unsupported->value.IsBool()) return fail(".unsupported", "expected true or false");
  if (nameMember == v.MemberEnd() || !(nameMember->value.IsString() || nameMember->value.IsNull())) {
    return fail(".name", "expected a string, or null for not written");
  }
  name.assign(snapshot->value.GetString(), snapshot->value.GetStringLength());
  e.verdict.discrete = discrete->value.GetBool();
  e.verdict.unsupported = unsupported->value.GetBool();
  e.verdict.nameWritten = nameMember->value.IsString();
  if (e.verdict.nameWritten) e.verdict.name.assign(nameMember->value.GetString(), nameMember->value.GetStringLength());
  return ReadWhy(v, where, e.why, error);
}

// The distinct verdicts are kept once each: this key tells them apart.
std::string KeyOf(const ExpectedVerdict& e) {
  const Why& w = e.why;
  std::string k;
  k += e.verdict.discrete ? '1' : '0';
  k += e.verdict.unsupported ? '1' : '0';
  k += e.verdict.nameWritten ? '1' : '0';
  for (const std::string* s : {&e.verdict.name, &w.rule, &w.keyword, &w.adapterName, &w.insideWord}) {
    k += std::to_string(s->size()) + ":" + *s;
  }
  k += (w.known ? "k" : "u") + std::to_string(w.place) + (w.hasAdapter ? "a" + std::to_string(w.adapter) : "");
  return k;
}

}  // namespace

Why WhyOf(const Explanation& x, const Machine& m) {
  Why w;
  w.known = true;
  const Reason& r = x.unsupported.front();
  w.rule = r.rule;
  if (r.rule == "keyword") {
    w.keyword = mirel::ConvertWideToUtf8(r.keyword);
    w.place = r.place;
  }
  w.hasAdapter = r.hasAdapter;
  w.adapter = r.adapter;
  for (const AdapterRecord& a : m.enumeration.records) {
    if (!r.hasAdapter || a.index != r.adapter) continue;
    w.adapterName = mirel::ConvertWideToUtf8(a.description.view());
    if (r.rule == "keyword") {
      mirel::AdapterName lowered;
      mirel::LowerAsciiInto(a.description.view(), lowered);
      std::u16string word;
      if (InsideWord(r.keyword, lowered.view(), &word)) w.insideWord = mirel::ConvertWideToUtf8(word);
    }
  }
  return w;
}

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

std::string WhyGroupText(const Why& w) {
  if (!w.known) return "(no reason kept)";
  std::string text = w.rule == "keyword" ? "keyword " + Quote(w.keyword) : "rule " + w.rule;
  if (w.hasAdapter && !w.adapterName.empty()) text += (w.rule == "keyword" ? " in " : " at ") + Quote(w.adapterName);
  if (!w.insideWord.empty()) text += ", inside the word " + Quote(w.insideWord);
  return text;
}

bool SameReason(const Why& a, const Why& b) {
  return a.known == b.known && a.rule == b.rule && a.keyword == b.keyword && a.adapterName == b.adapterName;
}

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
    if (!place->value.IsUint()) return fail("place", "expected a place in the list, from 1");
    why.place = place->value.GetUint();
  }
  const auto adapter = v.FindMember("adapter");
  if (adapter != v.MemberEnd()) {
    if (!adapter->value.IsUint()) return fail("adapter", "expected an adapter index");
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

std::string KeywordsHash(const mirel::KeywordList& list) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  auto unit = [&](char16_t u) {
    for (unsigned char b : {static_cast<unsigned char>(u & 0xFF), static_cast<unsigned char>(u >> 8)}) {
      h ^= b;
      h *= 0x100000001b3ull;
    }
  };
  for (std::size_t i = 0; i < list.size(); ++i) {
    for (char16_t u : list[i]) unit(u);
    unit(0);
  }
  static const char digits[] = "0123456789abcdef";
  std::string text = "fnv1a64:";
  for (int shift = 60; shift >= 0; shift -= 4) text += digits[(h >> shift) & 0xF];
  return text;
}

bool ExpectIndex::Add(std::string name, ExpectedVerdict v, const std::string& where, std::string& error) {
  const std::string key = KeyOf(v);
  auto [d, fresh] = distinctByKey_.emplace(key, static_cast<std::uint32_t>(distinct_.size()));
  if (fresh) distinct_.push_back(std::move(v));
  if (table_.empty()) Grow();
  const std::size_t hash = std::hash<std::string_view>()(name);
  if (table_[Find(name, hash)] != 0) {
    error = where + ".snapshot: \"" + name + "\" listed twice";
    return false;
  }
  Slot slot;
  slot.hash = hash;
  slot.at = arena_.size();
  slot.length = static_cast<std::uint32_t>(name.size());
  slot.verdict = d->second;
  arena_ += name;
  names_.push_back(slot);
  if (2 * names_.size() > table_.size()) {
    Grow();
  } else {
    table_[Find(name, hash)] = static_cast<std::uint32_t>(names_.size());
  }
  return true;
}

std::size_t ExpectIndex::Find(std::string_view name, std::size_t hash) const {
  const std::size_t mask = table_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const std::uint32_t e = table_[at];
    if (e == 0) return at;
    const Slot& s = names_[e - 1];
    if (s.hash == hash && NameOf(s) == name) return at;
  }
}

void ExpectIndex::Grow() {
  table_.assign(std::max<std::size_t>(1024, table_.size() * 2), 0);
  const std::size_t mask = table_.size() - 1;
  for (std::size_t i = 0; i < names_.size(); ++i) {
    std::size_t at = names_[i].hash & mask;
    while (table_[at] != 0) at = (at + 1) & mask;
    table_[at] = static_cast<std::uint32_t>(i + 1);
  }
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
    if (!ReadVerdictEntry(verdicts->value[i], where, name, e, error) || !Add(std::move(name), std::move(e), where, error)) {
      return false;
    }
  }
  return true;
}

bool ExpectIndex::LoadWhole(const std::string& path, std::string& error) {
  const FileRead whole = ReadFileLimited(path, kMaxExpectBytes, "an expect file of version 1 or 2");
  if (!whole.ok) {
    error = whole.error;
    return false;
  }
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
  version_ = version->value.GetInt();
  return LoadDocument(doc, error);
}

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
  if (keywords == header.MemberEnd()) return true;
  const auto entries = keywords->value.IsObject() ? keywords->value.FindMember("entries") : keywords->value.MemberEnd();
  if (!keywords->value.IsObject() || entries == keywords->value.MemberEnd() || !entries->value.IsArray()) {
    error = at + "keywords.entries: expected the array of keywords the file was made with";
    return false;
  }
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
  while (lines.Next(line, tooLong) && !tooLong && BlankLine(line)) {
  }
  std::string ignored;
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
  errno = 0;
  std::FILE* file = OpenFile(path, false);
  if (!file) {
    error = "cannot open: " + ErrnoText(errno);
    return false;
  }
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{file};
  LineReader lines(file, kMaxExpectLineBytes);
  JsonDocument header;
  if (!ReadLineHeader(lines, header)) return LoadWhole(path, error);
  if (!ReadHeader(header, "line " + std::to_string(lines.number()) + ": ", error)) return false;
  return LoadLines(lines, error);
}

bool ExpectIndex::LoadLines(LineReader& lines, std::string& error) {
  std::string line;
  bool tooLong = false;
  bool ended = false;
  while (lines.Next(line, tooLong)) {
    if (!LoadLine(line, tooLong, "line " + std::to_string(lines.number()), ended, error)) return false;
  }
  if (lines.failed()) {
    error = "cannot read: " + ErrnoText(lines.error());
    return false;
  }
  if (!ended) {
    error = "line " + std::to_string(lines.number() + 1) + ": the file ends without its end line (cut off?)";
    return false;
  }
  return true;
}

bool ExpectIndex::LoadLine(const std::string& line, bool tooLong, const std::string& where, bool& ended,
                           std::string& error) {
  if (tooLong) {
    error = where + ": longer than " + std::to_string(kMaxExpectLineBytes >> 20) + " MiB";
    return false;
  }
  if (BlankLine(line)) return true;
  if (ended) {
    error = where + ": a line after the end line";
    return false;
  }
  JsonDocument doc;
  if (!ParseDocument(doc, line, where + ": ", error)) return false;
  if (doc.IsObject() && doc.HasMember("end")) {
    ended = CheckEndLine(doc, where, error);
    return ended;
  }
  std::string name;
  ExpectedVerdict e;
  return ReadVerdictEntry(doc, where, name, e, error) && Add(std::move(name), std::move(e), where, error);
}

bool ExpectIndex::CheckEndLine(const JsonDocument& doc, const std::string& where, std::string& error) const {
  const auto count = doc.FindMember("verdicts");
  if (count == doc.MemberEnd() || !count->value.IsUint64() || count->value.GetUint64() != names_.size()) {
    error = where + ": the end line counts another number of verdicts than the file holds (" +
            std::to_string(names_.size()) + ")";
    return false;
  }
  return true;
}

const ExpectedVerdict* ExpectIndex::Take(const std::string& name) {
  if (table_.empty()) return nullptr;
  const std::uint32_t e = table_[Find(name, std::hash<std::string_view>()(name))];
  if (e == 0) return nullptr;
  names_[e - 1].taken = true;
  return &distinct_[names_[e - 1].verdict];
}

std::vector<std::pair<std::string, const ExpectedVerdict*>> ExpectIndex::NotTaken() const {
  std::vector<std::pair<std::string, const ExpectedVerdict*>> out;
  for (const Slot& s : names_) {
    if (!s.taken) out.emplace_back(std::string(NameOf(s)), &distinct_[s.verdict]);
  }
  return out;
}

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
  file_.Write(OneLine(std::string(b.GetString(), b.GetSize())));
  return true;
}

void ExpectWriter::Add(const std::string& name, const Verdict& v, const Why& why) {
  // One buffer for every line: a fleet's file has a million of them.
  rapidjson::StringBuffer& b = buffer_;
  b.Clear();
  rapidjson::Writer<rapidjson::StringBuffer> w(b);
  w.StartObject();
  w.Key("snapshot");
  const std::string clean = CleanUtf8(name);
  w.String(clean.data(), static_cast<rapidjson::SizeType>(clean.size()));
  WriteVerdictMembers(w, v);
  WriteWhy(w, why);
  w.EndObject();
  line_.assign(b.GetString(), b.GetSize());
  line_ += '\n';
  file_.Write(line_);
  ++count_;
}

bool ExpectWriter::Commit(std::string& error) {
  file_.Write("{\"end\":true,\"verdicts\":" + std::to_string(count_) + "}\n");
  return file_.Commit(error);
}

}  // namespace mirelprobe
