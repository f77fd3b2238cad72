#include "batch.h"

#include <rapidjson/error/en.h>

#include <algorithm>

#include "core_interface.h"
#include "exit_status.h"
#include "explain.h"
#include "html.h"
#include "json_util.h"
#include "keyword_check.h"
#include "report.h"
#include "second_opinion.h"
#include "snapshot.h"
#include "text_file.h"

namespace mirelprobe {

namespace {

// Case-sensitive, so WalkFolder passes over "m.JSON". The size test comes first because the
// unsigned subtraction would wrap for a string shorter than the tail.
bool EndsWith(const std::string& s, const char* tail) {
  const std::string t = tail;
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// Cuts at the last slash of either kind on every platform: "a/b\m.json" gives "m.json", and a path
// without a slash comes back whole.
std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string YesNo(bool b) { return b ? "yes" : "no"; }

struct Entry {
  std::string file;      // as shown
  std::string snapshot;  // its base name: the key of the expect file
  bool ok = false;
  std::string error;
  Verdict verdict;
  Reason reason;  // the first reason for the unsupported flag
  const Verdict* expected = nullptr;
  std::vector<std::string> differences;
  Opinion opinion = Opinion::NotRecorded;
  std::string firstName;
};

struct Expected {
  std::string snapshot;
  Verdict verdict;
  // Set by RunBatch when a replayed file bears this name; those still false at the end are the
  // removed machines.
  bool matched = false;
};

// Reads the expect file into list, or says why it cannot.
bool ReadExpect(const std::string& path, std::vector<Expected>& list, std::string& error) {
  const FileRead file = ReadFileLimited(path, 64u << 20, "an expect file");
  if (!file.ok) {
    error = file.error;
    return false;
  }
  mirel::JsonDocument doc;
  doc.Parse<rapidjson::kParseIterativeFlag>(file.bytes.data(), file.bytes.size());
  if (doc.HasParseError()) {
    error = std::string("not valid JSON: ") + rapidjson::GetParseError_En(doc.GetParseError()) + " (at " +
            LineAndColumn(file.bytes, doc.GetErrorOffset()) + ", offset " + std::to_string(doc.GetErrorOffset()) + ")";
    return false;
  }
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
  if (version == doc.MemberEnd() || !version->value.IsInt() || version->value.GetInt() != kExpectVersion) {
    return fail("version", "not the version this tool reads (" + std::to_string(kExpectVersion) + ")");
  }
  const auto verdicts = doc.FindMember("verdicts");
  if (verdicts == doc.MemberEnd() || !verdicts->value.IsArray()) return fail("verdicts", "expected an array");
  for (rapidjson::SizeType i = 0; i < verdicts->value.Size(); ++i) {
    const mirel::JsonValue& v = verdicts->value[i];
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
    for (const Expected& other : list) {
      if (other.snapshot == e.snapshot) return fail(where + ".snapshot", "\"" + e.snapshot + "\" listed twice");
    }
    e.verdict.discrete = discrete->value.GetBool();
    e.verdict.unsupported = unsupported->value.GetBool();
    e.verdict.nameWritten = name->value.IsString();
    if (e.verdict.nameWritten) e.verdict.name.assign(name->value.GetString(), name->value.GetStringLength());
    list.push_back(std::move(e));
  }
  return true;
}

// Compares the verdicts only, not their reasons: a snapshot that stays unsupported through a
// different keyword is no flip. The name's text counts only when both sides wrote one. An empty
// result means a match.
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
    WriteString(w, CleanUtf8(e.snapshot));
    WriteVerdictFields(w, e.verdict);
    w.EndObject();
  }
  w.EndArray();
  w.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

std::string ReasonText(const Reason& r) {
  std::string text = "rule " + r.rule;
  if (r.rule == "keyword") text += " " + Quote(r.keyword);
  if (r.place) text += " (place " + std::to_string(r.place) + ")";
  if (r.hasAdapter) text += " at adapter " + std::to_string(r.adapter);
  return text;
}

std::string Line(const std::string& text) { return "mirelprobe: " + text + "\n"; }

std::string HtmlPageOf(const Options& o, const std::vector<Entry>& entries, const std::vector<const Expected*>& missing,
                       const mirel::KeywordList& keywords, const OpinionTally& tally) {
  HtmlBatch page;
  page.keywordSource = o.keywordsFile.empty() ? "built-in" : o.keywordsFile == "-" ? "standard input" : o.keywordsFile;
  page.keywordCount = keywords.size();
  page.expectFile = o.expectFile;
  page.tally = &tally;
  for (const Expected* x : missing) page.notReplayed.push_back(x->snapshot);
  for (const Entry& e : entries) {
    HtmlBatchRow r;
    r.file = e.file;
    r.ok = e.ok;
    r.error = e.error;
    r.verdict = e.verdict;
    r.rule = e.reason.rule;
    if (e.reason.rule == "keyword") r.deciding = Quote(e.reason.keyword);
    if (e.reason.hasAdapter) r.deciding += (r.deciding.empty() ? "" : " in ") + ("adapter " + std::to_string(e.reason.adapter));
    r.firstName = e.firstName;
    r.opinion = e.opinion;
    r.expected = e.expected != nullptr;
    r.differences = e.differences;
    page.rows.push_back(std::move(r));
  }
  return HtmlBatchPage(page);
}

}  // namespace

bool ExpandReplayTargets(const std::vector<std::string>& targets, std::vector<std::string>& files, std::string& error) {
  for (const std::string& t : targets) {
    if (t == "-" || KindOfPath(t) != PathKind::Folder) {
      files.push_back(t);
      continue;
    }
    std::vector<std::string> names;
    std::string why;
    if (!ListFolder(t, names, why)) {
      error = t + ": " + why;
      return false;
    }
    std::sort(names.begin(), names.end());
    const bool separated = !t.empty() && (t.back() == '/' || t.back() == '\\');
    for (const std::string& n : names) {
      if (!EndsWith(n, ".json") || EndsWith(n, ".expect.json")) continue;
      const std::string path = separated ? t + n : t + PathSeparator() + n;
      if (KindOfPath(path) == PathKind::File) files.push_back(path);
    }
  }
  return true;
}

bool IsBatch(const Options& o, const std::vector<std::string>& files) {
  if (files.size() != 1 || !o.expectFile.empty() || !o.writeExpectFile.empty()) return true;
  for (const std::string& t : o.replayFiles) {
    if (t != "-" && KindOfPath(t) == PathKind::Folder) return true;
  }
  return false;
}

BatchResult RunBatch(const Options& o, const std::vector<std::string>& files, const mirel::KeywordList& keywords,
                     const std::vector<std::string>& keep) {
  BatchResult result;
  std::vector<Expected> expected;
  if (!o.expectFile.empty()) {
    std::string why;
    if (!ReadExpect(o.expectFile, expected, why)) {
      result.fatal = o.expectFile + ": " + why;
      result.status = kExitExpectFile;
      return result;
    }
  }

  std::vector<Entry> entries;
  entries.reserve(files.size());
  std::size_t unreadable = 0;
  OpinionTally tally;
  for (const std::string& file : files) {
    Entry e;
    e.file = file;
    e.snapshot = BaseName(file);
    const FileRead read = ReadFileLimited(file, kMaxSnapshotBytes, "a snapshot");
    SnapshotRead snap;
    if (!read.ok) {
      e.error = read.error;
    } else {
      snap = ParseSnapshot(read.bytes);
      if (!snap.ok) e.error = snap.error;
    }
    if (e.error.empty()) {
      const Explanation x = Explain(snap.machine, keywords);
      e.ok = true;
      e.verdict = x.verdict;
      e.reason = x.unsupported.front();
      const SecondOpinion opinion = SecondOpinionOf(snap.machine, x.verdict.discrete);
      e.opinion = opinion.opinion;
      if (!snap.machine.enumeration.records.empty()) {
        e.firstName = mirel::ConvertWideToUtf8(snap.machine.enumeration.records.front().description.view());
      }
      tally.Add(e.file, opinion);
    } else {
      ++unreadable;
    }
    for (Expected& x : expected) {
      if (x.snapshot != e.snapshot) continue;
      x.matched = true;
      e.expected = &x.verdict;
      if (e.ok) e.differences = Differences(e.verdict, x.verdict);
    }
    if (!o.expectFile.empty() && !e.expected) e.differences.push_back("not in the expect file");
    entries.push_back(std::move(e));
  }
  std::vector<const Expected*> missing;
  for (const Expected& x : expected) {
    if (!x.matched) missing.push_back(&x);
  }
  std::size_t differing = missing.size();
  for (const Entry& e : entries) differing += !e.differences.empty();

  if (o.json) {
    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    w.SetIndent(' ', 2);
    w.StartArray();
    for (const Entry& e : entries) {
      w.StartObject();
      w.Key("file");
      WriteString(w, CleanUtf8(e.file));
      w.Key("snapshot");
      WriteString(w, CleanUtf8(e.snapshot));
      if (e.ok) {
        WriteVerdictFields(w, e.verdict);
        w.Key("rule");
        WriteString(w, e.reason.rule);
        if (e.reason.rule == "keyword") {
          w.Key("keyword");
          WriteString(w, mirel::ConvertWideToUtf8(e.reason.keyword));
          w.Key("place");
          w.Uint64(e.reason.place);
        }
        if (e.reason.hasAdapter) {
          w.Key("adapter");
          w.Uint(e.reason.adapter);
        }
        w.Key("secondOpinion");
        w.String(OpinionCode(e.opinion));
      } else {
        w.Key("error");
        WriteString(w, CleanUtf8(e.error));
      }
      if (!o.expectFile.empty()) {
        w.Key("expected");
        if (e.expected) {
          w.StartObject();
          WriteVerdictFields(w, *e.expected);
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
    for (const Expected* x : missing) {
      w.StartObject();
      w.Key("file");
      w.Null();
      w.Key("snapshot");
      WriteString(w, CleanUtf8(x->snapshot));
      w.Key("expected");
      w.StartObject();
      WriteVerdictFields(w, x->verdict);
      w.EndObject();
      w.Key("differences");
      w.StartArray();
      w.String("in the expect file, but not replayed");
      w.EndArray();
      w.EndObject();
    }
    w.EndArray();
    result.out.assign(buffer.GetString(), buffer.GetSize());
    result.out += "\n";
  } else {
    std::string out;
    for (const Entry& e : entries) {
      out += e.file + ": ";
      if (e.ok) {
        out += o.summary ? SummaryLine(e.verdict) : "discrete " + YesNo(e.verdict.discrete) + ", unsupported " +
                                                         YesNo(e.verdict.unsupported) + ", " + ReasonText(e.reason) +
                                                         "\n";
      } else {
        out += "error: " + e.error + "\n";
      }
    }
    if (!o.expectFile.empty()) {
      if (differing == 0) {
        out += "\nAll " + std::to_string(entries.size()) + " verdicts match " + o.expectFile + ".\n";
      } else {
        out += "\nDifferences from " + o.expectFile + " (" + std::to_string(differing) + "):\n";
        for (const Entry& e : entries) {
          for (const std::string& d : e.differences) out += "  " + e.file + ": " + d + "\n";
        }
        for (const Expected* x : missing) out += "  " + x->snapshot + ": in the expect file, but not replayed\n";
      }
    }
    out += tally.Text();
    result.out = std::move(out);  // one line per snapshot, however long, for grep and diff
  }

  if (!o.htmlFile.empty()) {
    std::vector<std::string> kept = keep;
    if (!o.writeExpectFile.empty()) kept.push_back(o.writeExpectFile);
    const std::string page = HtmlPageOf(o, entries, missing, keywords, tally);
    const WriteOutcome wrote = WriteFileSafely(o.htmlFile, page, o.force, kept);
    if (wrote.ok) {
      result.err += Line("wrote the batch as a page to " + o.htmlFile + " (" + std::to_string(page.size()) + " bytes)");
    } else {
      result.err += Line(o.htmlFile + ": " + wrote.error);
      result.status = kExitCapture;
    }
  }
  if (!o.writeExpectFile.empty()) {
    if (unreadable) {
      result.err += Line(o.writeExpectFile + ": not written, since " + std::to_string(unreadable) +
                         " snapshot(s) could not be read");
      result.status = kExitSnapshot;
      return result;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
      for (std::size_t j = i + 1; j < entries.size(); ++j) {
        if (entries[i].snapshot == entries[j].snapshot) {
          result.err += Line(o.writeExpectFile + ": not written, since two snapshots are named " +
                             Quote(entries[i].snapshot) + " (" + entries[i].file + ", " + entries[j].file + ")");
          result.status = kExitCapture;
          return result;
        }
      }
    }
    const std::string text = ExpectFileText(entries);
    const WriteOutcome wrote = WriteFileSafely(o.writeExpectFile, text, o.force, keep);
    if (!wrote.ok) {
      result.err += Line(o.writeExpectFile + ": " + wrote.error);
      result.status = kExitCapture;
    } else {
      result.err += Line("wrote the verdicts of " + std::to_string(entries.size()) + " snapshots to " +
                         o.writeExpectFile + " (" + std::to_string(text.size()) + " bytes)");
    }
  }
  if (unreadable) {
    result.err += Line(std::to_string(unreadable) + " of " + std::to_string(entries.size()) +
                       " snapshots could not be read");
    result.status = kExitSnapshot;
  } else if (differing) {
    result.err += Line(std::to_string(differing) + " verdict(s) differ from " + o.expectFile);
    if (result.status == 0) result.status = kExitExpectDiffers;
  }
  return result;
}

}  // namespace mirelprobe
