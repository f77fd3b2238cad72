#include "batch.h"

#include <rapidjson/error/en.h>

#include <algorithm>
#include <map>
#include <new>
#include <set>

#include "core_interface.h"
#include "exit_status.h"
#include "explain.h"
#include "html.h"
#include "json_util.h"
#include "keyword_check.h"
#include "keyword_report.h"
#include "list_warnings.h"
#include "report.h"
#include "second_opinion.h"
#include "snapshot.h"
#include "text_file.h"

namespace mirelprobe {

namespace {

// Deeper than any corpus is sorted; a link that loops ends here.
constexpr int kMostFolderDepth = 32;

bool EndsWith(const std::string& s, const char* tail) {
  const std::string t = tail;
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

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

struct Expected {
  std::string snapshot;
  Verdict verdict;
  Why why;
  bool matched = false;
};

enum class State { kSame, kFlip, kNew, kUnread };

struct Entry {
  ReplayFile file;
  bool ok = false;
  std::string error;
  Machine machine;
  bool ownList = false;  // a report replayed with the list it recorded
  bool recordedDiffers = false;
  Verdict verdict;
  Why why;
  const Expected* expected = nullptr;
  State state = State::kSame;
  std::vector<std::string> differences;
  Opinion opinion = Opinion::NotRecorded;
  std::string firstName;
};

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

// "keyword "hd" (place 7) in #0 "Intel(R) UHD Graphics 630", inside the word "uhd"".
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

void WriteWhy(JsonWriter& w, const Why& why) {
  w.Key("rule");
  WriteString(w, why.rule);
  if (why.rule == "keyword") {
    w.Key("keyword");
    WriteString(w, CleanUtf8(why.keyword));
    w.Key("place");
    w.Uint64(why.place);
  }
  if (why.hasAdapter) {
    w.Key("adapter");
    w.Uint(why.adapter);
    w.Key("adapterName");
    WriteString(w, CleanUtf8(why.adapterName));
  }
  if (!why.insideWord.empty()) {
    w.Key("insideWord");
    WriteString(w, CleanUtf8(why.insideWord));
  }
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

// Reads the expect file into list, or says why it cannot.
bool ReadExpect(const std::string& path, std::vector<Expected>& list, std::string& error) {
  const FileRead file = ReadFileLimited(path, kMaxExpectBytes, "an expect file");
  if (!file.ok) {
    error = file.error;
    return false;
  }
  JsonDocument doc;
  if (!ParseJsonWithin(file.bytes, JsonBounds{kMostJsonDepth, kMostExpectValues}, doc, error)) return false;
  auto fail = [&](const std::string& where, const std::string& what) {
    error = where + ": " + what;
    return false;
  };
  if (!doc.IsObject()) return fail("root", "expected an object");
  const auto format = doc.FindMember("format");
  if (format == doc.MemberEnd() || !format->value.IsString() || std::string(format->value.GetString()) != kExpectFormat) {
    return fail("format", std::string("not \"") + kExpectFormat + "\": this is not a mirelprobe expect file");
  }
  const auto version = doc.FindMember("version");
  if (version == doc.MemberEnd() || !version->value.IsInt() || version->value.GetInt() < 1 ||
      version->value.GetInt() > kExpectVersion) {
    return fail("version", "not a version this tool reads (1 to " + std::to_string(kExpectVersion) + ")");
  }
  const auto verdicts = doc.FindMember("verdicts");
  if (verdicts == doc.MemberEnd() || !verdicts->value.IsArray()) return fail("verdicts", "expected an array");
  std::set<std::string> seen;
  for (rapidjson::SizeType i = 0; i < verdicts->value.Size(); ++i) {
    const JsonValue& v = verdicts->value[i];
    const std::string where = "verdicts[" + std::to_string(i) + "]";
    if (!v.IsObject()) return fail(where, "expected an object");
    const auto snapshot = v.FindMember("snapshot");
    const auto discrete = v.FindMember("discrete");
    const auto unsupported = v.FindMember("unsupported");
    const auto name = v.FindMember("name");
    if (snapshot == v.MemberEnd() || !snapshot->value.IsString()) return fail(where + ".snapshot", "expected a file name");
    if (discrete == v.MemberEnd() || !discrete->value.IsBool()) return fail(where + ".discrete", "expected true or false");
    if (unsupported == v.MemberEnd() || !unsupported->value.IsBool()) {
      return fail(where + ".unsupported", "expected true or false");
    }
    if (name == v.MemberEnd() || !(name->value.IsString() || name->value.IsNull())) {
      return fail(where + ".name", "expected a string, or null for not written");
    }
    Expected e;
    e.snapshot.assign(snapshot->value.GetString(), snapshot->value.GetStringLength());
    if (!seen.insert(e.snapshot).second) return fail(where + ".snapshot", "\"" + e.snapshot + "\" listed twice");
    e.verdict.discrete = discrete->value.GetBool();
    e.verdict.unsupported = unsupported->value.GetBool();
    e.verdict.nameWritten = name->value.IsString();
    if (e.verdict.nameWritten) e.verdict.name.assign(name->value.GetString(), name->value.GetStringLength());
    if (!ReadWhy(v, where, e.why, error)) return false;
    list.push_back(std::move(e));
  }
  return true;
}

std::vector<std::string> Differences(const Verdict& got, const Verdict& want) {
  std::vector<std::string> d;
  if (got.discrete != want.discrete) d.push_back("discrete " + YesNo(got.discrete) + ", expected " + YesNo(want.discrete));
  if (got.unsupported != want.unsupported) {
    d.push_back("unsupported " + YesNo(got.unsupported) + ", expected " + YesNo(want.unsupported));
  }
  if (got.nameWritten != want.nameWritten || (got.nameWritten && got.name != want.name)) {
    d.push_back("name " + (got.nameWritten ? Quote(got.name) : std::string("(not written)")) + ", expected " +
                (want.nameWritten ? Quote(want.name) : std::string("(not written)")));
  }
  return d;
}

std::string ExpectFileText(const std::vector<Entry>& entries) {
  rapidjson::StringBuffer buffer;
  JsonWriter w(buffer);
  w.SetIndent(' ', 2);
  w.StartObject();
  w.Key("format");
  w.String(kExpectFormat);
  w.Key("version");
  w.Int(kExpectVersion);
  w.Key("verdicts");
  w.StartArray();
  for (const Entry& e : entries) {
    w.StartObject();
    w.Key("snapshot");
    WriteString(w, CleanUtf8(e.file.name));
    WriteVerdictFields(w, e.verdict);
    WriteWhy(w, e.why);
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

bool WalkFolder(const std::string& folder, const std::string& prefix, int depth, std::vector<ReplayFile>& files,
                std::string& error) {
  if (depth > kMostFolderDepth) {
    error = folder + ": folders nested deeper than " + std::to_string(kMostFolderDepth) + " (a link that loops?)";
    return false;
  }
  std::vector<std::string> names;
  std::string why;
  if (!ListFolder(folder, names, why)) {
    error = folder + ": " + why;
    return false;
  }
  std::sort(names.begin(), names.end());
  const bool separated = !folder.empty() && (folder.back() == '/' || folder.back() == '\\');
  for (const std::string& n : names) {
    const std::string path = separated ? folder + n : folder + PathSeparator() + n;
    const PathKind kind = KindOfPath(path);
    if (kind == PathKind::Folder) {
      if (!WalkFolder(path, prefix + n + "/", depth + 1, files, error)) return false;
    } else if (kind == PathKind::File && EndsWith(n, ".json") && !EndsWith(n, ".expect.json")) {
      files.push_back({path, prefix + n});
    }
  }
  return true;
}

std::string HtmlPageOf(const Options& o, const std::vector<Entry>& entries, const std::vector<const Expected*>& missing,
                       const ListInUse& list, const std::vector<KeywordUse>& uses, const std::vector<Note>& warnings,
                       const OpinionTally& tally) {
  const mirel::KeywordList& keywords = *list.keywords;
  HtmlBatch page;
  page.keywordSource = list.source == "file" ? list.file : "built-in";
  page.keywordCount = keywords.size();
  page.keywords = &keywords;
  page.uses = &uses;
  page.warnings = warnings;
  page.expectFile = o.expectFile;
  page.tally = &tally;
  for (const Expected* x : missing) page.notReplayed.push_back(x->snapshot);
  for (const Entry& e : entries) {
    HtmlBatchRow r;
    r.file = e.file.name;
    r.ok = e.ok;
    r.error = e.error;
    r.verdict = e.verdict;
    r.rule = e.why.rule;
    if (e.why.rule == "keyword") r.deciding = Quote(e.why.keyword);
    if (e.why.hasAdapter) r.deciding += (r.deciding.empty() ? "" : " in ") + ("adapter " + std::to_string(e.why.adapter));
    r.firstName = e.firstName;
    r.opinion = e.opinion;
    r.expected = e.expected != nullptr;
    r.differences = e.differences;
    page.rows.push_back(std::move(r));
  }
  return HtmlBatchPage(page);
}

}  // namespace

bool ExpandReplayTargets(const std::vector<std::string>& targets, std::vector<ReplayFile>& files, std::string& error) {
  for (const std::string& t : targets) {
    if (t == "-" || KindOfPath(t) != PathKind::Folder) {
      files.push_back({t, t == "-" ? "standard input" : BaseName(t)});
      continue;
    }
    if (!WalkFolder(t, "", 0, files, error)) return false;
  }
  return true;
}

bool IsBatch(const Options& o, const std::vector<ReplayFile>& files) {
  if (files.size() != 1 || !o.expectFile.empty() || !o.writeExpectFile.empty() || o.keywordReport) return true;
  for (const std::string& t : o.replayFiles) {
    if (t != "-" && KindOfPath(t) == PathKind::Folder) return true;
  }
  return false;
}

BatchResult RunBatch(const Options& o, const std::vector<ReplayFile>& files, const ListInUse& list,
                     const std::vector<std::string>& keep, unsigned width) {
  BatchResult result;
  std::vector<Expected> expected;
  if (!o.expectFile.empty()) {
    std::string why;
    bool read = false;
    try {
      read = ReadExpect(o.expectFile, expected, why);
    } catch (const std::bad_alloc&) {
      // The file's fault, not the tool's: it needs more memory than is left.
      expected.clear();
      why = "too large for the memory left";
    }
    if (!read) {
      result.fatal = o.expectFile + ": " + why;
      result.status = kExitExpectFile;
      return result;
    }
  }
  const mirel::KeywordList& keywords = *list.keywords;
  std::map<std::string, Expected*> byName;  // a corpus of thousands is matched by name, not by scanning
  for (Expected& x : expected) byName[x.snapshot] = &x;

  std::vector<Entry> entries;
  entries.reserve(files.size());
  std::size_t unreadable = 0, flips = 0, added = 0, recordedDiffers = 0;
  OpinionTally tally;
  for (const ReplayFile& file : files) {
    Entry e;
    e.file = file;
    SnapshotRead snap = ReadSnapshotFile(file.path);
    if (!snap.ok) e.error = snap.error;
    if (e.error.empty()) {
      e.ok = true;
      e.machine = std::move(snap.machine);
      // A report replays with its own list, as it does alone, unless --keywords is given.
      e.ownList = list.source == "built-in" && snap.recorded.hasKeywords;
      const Explanation x = Explain(e.machine, e.ownList ? snap.recorded.keywords : keywords);
      e.verdict = x.verdict;
      e.why = WhyOf(x, e.machine);
      e.recordedDiffers = snap.recorded.hasVerdict && snap.recorded.verdict != e.verdict;
      recordedDiffers += e.recordedDiffers;
      const SecondOpinion opinion = SecondOpinionOf(e.machine, x.verdict.discrete);
      e.opinion = opinion.opinion;
      if (!e.machine.enumeration.records.empty()) {
        e.firstName = mirel::ConvertWideToUtf8(e.machine.enumeration.records.front().description.view());
      }
      tally.Add(e.file.name, opinion);
    } else {
      e.state = State::kUnread;
      ++unreadable;
    }
    const auto match = byName.find(e.file.name);
    if (match != byName.end()) {
      Expected& x = *match->second;
      x.matched = true;
      e.expected = &x;
      if (e.ok) e.differences = Differences(e.verdict, x.verdict);
    }
    if (e.ok && !o.expectFile.empty()) {
      if (!e.expected) {
        e.state = State::kNew;
        ++added;
      } else if (!e.differences.empty()) {
        e.state = State::kFlip;
        ++flips;
      }
    }
    entries.push_back(std::move(e));
  }
  std::vector<const Expected*> removed;
  for (const Expected& x : expected) {
    if (!x.matched) removed.push_back(&x);
  }

  // The list's warnings, over the whole corpus; the built-in list is nobody's change.
  std::vector<const Machine*> machines;
  for (const Entry& e : entries) {
    if (e.ok) machines.push_back(&e.machine);
  }
  std::vector<KeywordUse> uses;
  if (list.source != "built-in" || o.keywordReport || !o.htmlFile.empty()) uses = UseOfKeywords(machines, keywords);
  std::vector<Note> warnings = list.warnings;
  if (list.source != "built-in") {
    for (Note& n : UseWarnings(keywords, uses, machines.size() > 1)) warnings.push_back(std::move(n));
  }

  // The expect file is decided before anything is printed: a refusal under --json is one error object.
  std::string expectText;
  if (!o.writeExpectFile.empty()) {
    std::string refusal;
    int refusalStatus = kExitCapture;
    if (unreadable) {
      refusal = o.writeExpectFile + ": not written, since " + Count(unreadable, "snapshot", "snapshots") +
                " could not be read";
      refusalStatus = kExitSnapshot;
    }
    std::map<std::string, const ReplayFile*> named;
    for (std::size_t i = 0; i < entries.size() && refusal.empty(); ++i) {
      const auto [at, fresh] = named.emplace(entries[i].file.name, &entries[i].file);
      if (!fresh) {
        refusal = o.writeExpectFile + ": not written, since two snapshots are named " + Quote(entries[i].file.name) +
                  " (" + at->second->path + ", " + entries[i].file.path + ")";
      }
    }
    if (refusal.empty()) {
      expectText = ExpectFileText(entries);
      const WriteOutcome wrote = WriteFileSafely(o.writeExpectFile, expectText, o.force, keep);
      if (!wrote.ok) refusal = o.writeExpectFile + ": " + wrote.error;
    }
    if (!refusal.empty() && o.json) {
      result.fatal = refusal;
      result.status = refusalStatus;
      return result;
    }
    if (!refusal.empty()) {
      result.err += ToolLine(refusal);
      result.status = refusalStatus;
    } else {
      result.err += ToolLine("wrote the verdicts of " + Count(entries.size(), "snapshot", "snapshots") + " to " +
                         o.writeExpectFile + " (" + std::to_string(expectText.size()) + " bytes)");
    }
  }

  if (o.keywordReport) {
    result.out = o.json ? KeywordReportJson(list, uses, machines.size(), warnings)
                        : FitToColumns(KeywordReportText(list, uses, machines.size()), width);
  } else if (o.json) {
    ReportJson report("batch");
    JsonWriter& w = report.writer();
    WriteListInUse(w, list);
    w.Key("snapshots");
    w.StartArray();
    for (const Entry& e : entries) {
      w.StartObject();
      w.Key("file");
      WriteString(w, CleanUtf8(e.file.path));
      w.Key("snapshot");
      WriteString(w, CleanUtf8(e.file.name));
      if (e.ok) {
        WriteVerdictFields(w, e.verdict);
        WriteWhy(w, e.why);
        if (e.ownList) {
          w.Key("listFrom");
          w.String("report");
        }
        if (e.recordedDiffers) {
          w.Key("recordedDiffers");
          w.Bool(true);
        }
        w.Key("secondOpinion");
        w.String(OpinionCode(e.opinion));
      } else {
        w.Key("error");
        WriteString(w, CleanUtf8(e.error));
      }
      if (!o.expectFile.empty()) {
        w.Key("state");
        w.String(e.state == State::kFlip ? "flip" : e.state == State::kNew ? "new" : e.state == State::kUnread ? "unread" : "same");
        w.Key("expected");
        if (e.expected) {
          w.StartObject();
          WriteVerdictFields(w, e.expected->verdict);
          if (e.expected->why.known) WriteWhy(w, e.expected->why);
          w.EndObject();
        } else {
          w.Null();
        }
        w.Key("differences");
        w.StartArray();
        for (const std::string& d : e.differences) WriteString(w, CleanUtf8(d));
        w.EndArray();
      }
      w.EndObject();
    }
    w.EndArray();
    if (!o.expectFile.empty()) {
      w.Key("removed");
      w.StartArray();
      for (const Expected* x : removed) {
        w.StartObject();
        w.Key("snapshot");
        WriteString(w, CleanUtf8(x->snapshot));
        w.Key("expected");
        w.StartObject();
        WriteVerdictFields(w, x->verdict);
        if (x->why.known) WriteWhy(w, x->why);
        w.EndObject();
        w.EndObject();
      }
      w.EndArray();
    }
    w.Key("counts");
    w.StartObject();
    w.Key("snapshots");
    w.Uint64(entries.size());
    w.Key("unreadable");
    w.Uint64(unreadable);
    w.Key("recordedDiffers");
    w.Uint64(recordedDiffers);
    if (!o.expectFile.empty()) {
      w.Key("flips");
      w.Uint64(flips);
      w.Key("new");
      w.Uint64(added);
      w.Key("removed");
      w.Uint64(removed.size());
    }
    w.EndObject();
    WriteWarnings(w, warnings);
    result.out = report.Text();
  } else {
    // One line per snapshot, the names in one column.
    std::size_t nameWidth = 0;
    for (const Entry& e : entries) nameWidth = std::max(nameWidth, TextColumns(Shown(e.file.name)) + 1);
    nameWidth = std::min<std::size_t>(nameWidth, 48);
    std::string out;
    for (const Entry& e : entries) {
      out += Padded(Shown(e.file.name) + ":", nameWidth) + " ";
      if (!e.ok) {
        out += "error: " + Shown(e.error) + "\n";
      } else if (o.summary) {
        out += SummaryLine(e.verdict);
      } else {
        out += "discrete " + Padded(YesNo(e.verdict.discrete) + ",", 4) + " unsupported " +
               Padded(YesNo(e.verdict.unsupported) + ",", 4) + " " + WhyText(e.why) +
               (e.ownList ? " (its own list)" : "") + (e.recordedDiffers ? " (RECORDED VERDICT DIFFERS)" : "") + "\n";
      }
    }
    if (!o.expectFile.empty()) {
      if (flips + added + removed.size() == 0) {
        out += "\nAll " + Count(entries.size() - unreadable, "verdict matches ", "verdicts match ") + o.expectFile + ".\n";
      }
      if (flips) {
        out += "\nFlips against " + o.expectFile + " (" + std::to_string(flips) + "):\n";
        for (const Entry& e : entries) {
          if (e.state != State::kFlip) continue;
          std::string what;
          for (const std::string& d : e.differences) what += (what.empty() ? "" : "; ") + d;
          out += "  " + Shown(e.file.name) + ": " + what + "; before: " + WhyText(e.expected->why) + "; now: " +
                 WhyText(e.why) + "\n";
        }
      }
      if (added) {
        out += "\nNew machines, not in " + o.expectFile + " (" + std::to_string(added) + "):\n";
        for (const Entry& e : entries) {
          if (e.state == State::kNew) {
            out += "  " + Shown(e.file.name) + ": discrete " + YesNo(e.verdict.discrete) + ", unsupported " +
                   YesNo(e.verdict.unsupported) + ", " + WhyText(e.why) + "\n";
          }
        }
      }
      if (!removed.empty()) {
        out += "\nRemoved machines, in " + o.expectFile + " but not replayed (" + std::to_string(removed.size()) + "):\n";
        for (const Expected* x : removed) out += "  " + Shown(x->snapshot) + "\n";
      }
    }
    out += tally.Text();
    result.out = FitToColumns(out, width);
  }
  if (!o.json) {
    for (const Note& n : warnings) result.err += ToolLine("warning: " + n.text);
  }
  if (!o.htmlFile.empty()) {
    std::vector<std::string> kept = keep;
    if (!o.writeExpectFile.empty()) kept.push_back(o.writeExpectFile);
    const std::string page = HtmlPageOf(o, entries, removed, list, uses, warnings, tally);
    const WriteOutcome wrote = WriteFileSafely(o.htmlFile, page, o.force, kept);
    if (wrote.ok) {
      result.err += ToolLine("wrote the batch as a page to " + o.htmlFile + " (" + std::to_string(page.size()) + " bytes)");
    } else if (o.json) {
      result.fatal = o.htmlFile + ": " + wrote.error;
      result.status = kExitCapture;
      return result;
    } else {
      result.err += ToolLine(o.htmlFile + ": " + wrote.error);
      result.status = kExitCapture;
    }
  }

  if (unreadable) {
    result.err += ToolLine(std::to_string(unreadable) + " of " + Count(entries.size(), "snapshot", "snapshots") +
                       " could not be read");
    result.status = kExitSnapshot;
  } else if (flips) {
    result.err += ToolLine(Count(flips, "verdict", "verdicts") + " flipped against " + o.expectFile);
    if (result.status == 0) result.status = kExitExpectDiffers;
  } else if (recordedDiffers) {
    result.err += ToolLine(Count(recordedDiffers, "report replays", "reports replay") + " to another verdict than recorded");
    if (result.status == 0) result.status = kExitRecordedDiffers;
  }
  return result;
}

}  // namespace mirelprobe
