/*
 * Turns the calls read from a debug.log into a text report, a one-line-per-call summary or a JSON
 * document. ExplainCalls comes first: it judges each logged machine with the keyword list in use,
 * and its result is then handed to the formatter of choice. The formatters pair log->calls[i] with
 * calls[i], so both vectors must have the same length and order. Verdicts and reasons come from
 * the explanation, while adapters, failures and line numbers come from the log. The log and
 * keywords pointers are dereferenced without a check and must be set.
 */
#include "log_replay.h"

#include "expect_file.h"
#include "hresult_names.h"
#include "json_util.h"
#include "report.h"

namespace mirelprobe {

namespace {

// A name that was written but is empty prints as an empty quoted text, so it stays distinct from
// one that was not written.
std::string NameText(const Verdict& v) { return v.nameWritten ? Quote(v.name) : "(not written)"; }

std::string ListOrigin(const LogReplayInput& in) {
  return in.keywordSource == "file" ? "the list from " + in.keywordFile : std::string("the built-in list");
}

// Adapters and failed descriptions in the order the log shows them.
template <class Adapter, class Failure>
void EachInOrder(const Machine& m, Adapter adapter, Failure failure) {
  // A merge of two lists that must each be sorted by index already: records 0 and 2 with a failure
  // at 1 come out as 0, 1, 2.
  std::size_t a = 0, f = 0;
  const auto& records = m.enumeration.records;
  const auto& failures = m.enumeration.descFailures;
  while (a < records.size() || f < failures.size()) {
    // The test for the end of failures comes first, so failures[f] is read only while f is in
    // range. The else branch is then reached only with a failure left to take.
    if (f == failures.size() || (a < records.size() && records[a].index < failures[f].index)) {
      adapter(records[a++]);
    } else {
      failure(failures[f++]);
    }
  }
}

// Empty means that the enumeration neither failed at the factory nor was interrupted;
// LoggedAdapters relies on that to choose its last line. A factory failure takes precedence over
// an exception.
std::string EnumerationText(const Machine& m) {
  if (m.FactoryFailed()) return "CreateDXGIFactory1 failed with hr " + HresultText(m.enumeration.factoryResult);
  if (m.Interrupted()) return "the enumeration ended with an exception";
  return {};
}

}  // namespace

std::vector<Explanation> ExplainCalls(const LogReplayInput& in) {
  std::vector<Explanation> out;
  out.reserve(in.log->calls.size());
  for (const LoggedCall& c : in.log->calls) out.push_back(Explain(c.machine, *in.keywords));
  return out;
}

// Kept as separate sentences so that the text can print them as bullets and the JSON as array
// elements.
std::vector<std::string> NotInLog(const LogReplayInput& in) {
  return {
      "the keyword list the host set with UpdateUnsupportVGA: each call is judged with " + ListOrigin(in) +
          ", which is the DLL's at load",
      "the adapters' vendor and device ids: the software render adapter is told by its name, which starts with " +
          Quote(mirel::kSoftwareAdapterPrefix) + " and decides the same way",
      "the Windows version, and so the DXGI factory interface asked for",
  };
}

// number counts from 1, while the callers' loops count from 0 and pass i + 1. CallText overwrites
// the first letter, so the title has to go on starting with the word "call".
std::string CallTitle(const LoggedCall& call, std::size_t number) {
  std::string t = "call " + std::to_string(number) + " (line " + std::to_string(call.line) + ", logged " +
                  call.loggedAt + ")";
  if (call.startMissing) t += ", its start not in the log (the log begins inside it)";
  if (call.cutAtEnd) t += ", cut: the log stops inside it";
  return t;
}

namespace {

// The facts about encoding, line ends, skipped lines and continuation lines appear only when there
// is something to tell; a UTF-8 log with plain line ends and no foreign lines gets just the count
// and the list of gaps.
std::string LogHeading(const LogReplayInput& in) {
  const DebugLogRead& log = *in.log;
  std::string out = "Replay of the debug.log " + Shown(in.source) + " (no DLL involved): " +
                    Count(log.calls.size(), "call", "calls") + " of GetDiscreteGraphicsInfo in " +
                    Count(log.lines, "line", "lines");
  if (log.otherLines) out += ", " + Count(log.otherLines, "line", "lines") + " of other writers skipped";
  out += "\n";
  if (in.encoding != "UTF-8") out += "  read as " + in.encoding + "\n";
  if (log.crlf) out += "  its lines end in CR LF, as after a copy through a Windows tool; one CR each was dropped\n";
  if (log.continuationLines) {
    out += "  " + Count(log.continuationLines, "line", "lines") +
           " without a prefix taken as the rest of the name before them (a name with CR or LF in it)\n";
  }
  out += "What a debug.log does not tell:\n";
  for (const std::string& s : NotInLog(in)) out += "  - " + s + "\n";
  return out;
}

std::string LoggedAdapters(const Machine& m) {
  std::string out = "  Adapters, as logged:\n";
  EachInOrder(
      m, [&](const AdapterRecord& r) { out += "    #" + std::to_string(r.index) + "  " + Quote(r.description.view()) + "\n"; },
      [&](const DescFailure& d) {
        out += "    #" + std::to_string(d.index) + "  GetDesc failed: hr " + HresultText(d.result) + "\n";
      });
  const std::string ended = EnumerationText(m);
  if (!ended.empty()) {
    // "none" is kept for an enumeration that ended normally and found nothing. After a factory
    // failure or an exception, the line above already says why the list is short or empty.
    out += "    " + ended + "\n";
  } else if (m.enumeration.records.empty() && m.enumeration.descFailures.empty()) {
    out += "    none\n";
  }
  return out;
}

std::string WhyText(const Explanation& e) {
  std::string out = "  Why:\n";
  out += "    discrete: " + e.discrete.text + "\n";
  // Several reasons can hold at once; the first gets the plain label and the later ones "also".
  // With no reason in the vector, no such line is printed.
  for (std::size_t u = 0; u < e.unsupported.size(); ++u) {
    out += std::string(u == 0 ? "    unsupported: " : "    unsupported, also: ") + e.unsupported[u].text + "\n";
  }
  out += "    name: " + e.name.text + "\n";
  for (const Note& n : e.notes) out += "    - " + n.text + "\n";
  return out;
}

std::string CallText(const LoggedCall& c, std::size_t number, const Explanation& e) {
  std::string title = CallTitle(c, number);
  title[0] = 'C';
  return "\n" + title + ":\n" + "  discrete      " + YesNo(e.verdict.discrete) + "\n" + "  unsupported   " +
         YesNo(e.verdict.unsupported) + "\n" + "  name          " + NameText(e.verdict) + "\n" +
         LoggedAdapters(c.machine) + WhyText(e);
}

std::string KeywordListText(const LogReplayInput& in) {
  const mirel::KeywordList& k = *in.keywords;
  std::string out = "\nKeyword list (" +
                    std::string(in.keywordSource == "file" ? "from " + Shown(in.keywordFile) : "built-in") + ", " +
                    Count(k.size(), "entry", "entries") + "):";
  // The text stops at 12 keywords: a list of 15 shows 12 and then "(3 more)", a list of exactly 12
  // has no such ending. The JSON report passes on the whole list.
  for (std::size_t i = 0; i < k.size() && i < 12; ++i) out += (i ? ", " : " ") + QuoteStart(k[i]);
  if (k.size() > 12) out += ", ... (" + std::to_string(k.size() - 12) + " more)";
  return out + "\n";
}

}  // namespace

std::string LogHumanReport(const LogReplayInput& in, const std::vector<Explanation>& calls) {
  std::string out = LogHeading(in);
  for (std::size_t i = 0; i < in.log->calls.size(); ++i) out += CallText(in.log->calls[i], i + 1, calls[i]);
  out += KeywordListText(in);
  // Wrapping comes last, over the finished text, so the helpers above can build lines of any
  // length.
  return FitToColumns(out, in.width);
}

std::string LogSummary(const LogReplayInput& in, const std::vector<Explanation>& calls) {
  std::string out;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    // SummaryLine already ends in a line feed, so none is added here.
    std::string line = SummaryLine(calls[i].verdict);
    out += CallTitle(in.log->calls[i], i + 1) + ": " + line;
  }
  return out;
}

namespace {

void WriteLogFacts(JsonWriter& w, const LogReplayInput& in) {
  const DebugLogRead& log = *in.log;
  w.Key("source");
  WriteString(w, CleanUtf8(in.source));
  w.Key("encoding");
  WriteString(w, in.encoding);
  w.Key("lines");
  w.Uint64(log.lines);
  w.Key("otherLines");
  w.Uint64(log.otherLines);
  w.Key("continuationLines");
  w.Uint64(log.continuationLines);
  w.Key("crlf");
  w.Bool(log.crlf);
  w.Key("notInLog");
  w.StartArray();
  for (const std::string& s : NotInLog(in)) WriteString(w, s);
  w.EndArray();
}

// What the log shows of the enumeration: the factory's failure, an exception, the adapters.
void WriteLoggedEnumeration(JsonWriter& w, const Machine& m) {
  // The key is written in either case, with null for a factory that did not fail, so a reader need
  // not test for its presence.
  w.Key("factoryError");
  if (m.FactoryFailed()) {
    WriteHresult(w, m.enumeration.factoryResult);
  } else {
    w.Null();
  }
  w.Key("exception");
  w.Bool(m.Interrupted());
  w.Key("adapters");
  w.StartArray();
  for (const AdapterRecord& r : m.enumeration.records) {
    w.StartObject();
    w.Key("index");
    w.Uint(r.index);
    w.Key("description");
    WriteString(w, r.description.view());
    w.EndObject();
  }
  w.EndArray();
  w.Key("descFailures");
  WriteDescFailures(w, m.enumeration.descFailures);
}

void WriteNotes(JsonWriter& w, const std::vector<Note>& notes) {
  w.Key("notes");
  w.StartArray();
  for (const Note& n : notes) {
    WriteNote(w, n);
  }
  w.EndArray();
}

// Writes one element of the "calls" array. The object opened here stays open across the helpers,
// which add their keys straight into it, so a new helper must not reuse one of their key names.
void WriteCall(JsonWriter& w, const LoggedCall& c, std::size_t number, const Explanation& e) {
  w.StartObject();
  w.Key("call");
  w.Uint64(number);
  w.Key("line");
  w.Uint64(c.line);
  w.Key("loggedAt");
  WriteString(w, CleanUtf8(c.loggedAt));
  w.Key("startMissing");
  w.Bool(c.startMissing);
  w.Key("cutAtEnd");
  w.Bool(c.cutAtEnd);
  w.Key("verdict");
  w.StartObject();
  WriteVerdictMembers(w, e.verdict);
  w.EndObject();
  WriteLoggedEnumeration(w, c.machine);
  WriteReasons(w, e);
  WriteNotes(w, e.notes);
  w.EndObject();
}

}  // namespace

std::string LogJsonReport(const LogReplayInput& in, const std::vector<Explanation>& calls) {
  ReportJson report("log");
  JsonWriter& w = report.writer();
  WriteLogFacts(w, in);
  // The file name is passed only when the list is not the built-in one; otherwise a null pointer
  // says that there is none.
  WriteKeywords(w, in.keywordSource, in.keywordSource != "built-in" ? &in.keywordFile : nullptr, *in.keywords);
  WriteWarnings(w, in.keywordNotes);
  w.Key("calls");
  w.StartArray();
  for (std::size_t i = 0; i < calls.size(); ++i) WriteCall(w, in.log->calls[i], i + 1, calls[i]);
  w.EndArray();
  return report.Text();
}

}  // namespace mirelprobe
