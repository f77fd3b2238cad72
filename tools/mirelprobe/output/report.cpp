/*
 * Formats the assessment of one machine, either a live run of the DLL or a replay of a snapshot or
 * earlier report, as text or JSON. ReportInput carries everything: the verdict, its explanation,
 * the machine, the keyword list and, optionally, a recorded verdict, a second opinion and the
 * result under the report's own list. HumanReport joins sections built by small helpers and wraps
 * them at the end, while JsonReport writes keys in a fixed order to one writer. When a verdict was
 * recorded, OutcomeOf classifies the comparison for both forms. Some helpers, such as WriteReasons
 * and SummaryLine, also serve the log replay.
 */
#include "report.h"

#include "core_interface.h"
#include "exit_status.h"
#include "expect_file.h"
#include "hresult_names.h"
#include "json_util.h"
#include "second_opinion_json.h"
#include "snapshot.h"
#include "vendor_names.h"

namespace mirelprobe {

namespace {

// These limits shorten the text report only; the JSON report writes every keyword and every note.
constexpr std::size_t kKeywordsShown = 12;
constexpr std::size_t kNotesShown = 20;

std::string ContextLine(const AdapterContext& c) {
  std::string line = "      dedicated video " + MemoryText(c.dedicatedVideoMemory) + ", dedicated system " +
                     MemoryText(c.dedicatedSystemMemory) + ", shared system " + MemoryText(c.sharedSystemMemory) +
                     "\n      LUID " + LuidText(c.luidHigh, c.luidLow);
  // Three cases: a known driver version, a failed query whose result is shown, and neither, where
  // the line says nothing of the driver.
  if (c.hasDriverVersion) {
    line += ", driver " + DriverVersionText(c.driverVersion);
  } else if (c.hasDriverResult) {
    line += ", no driver version (CheckInterfaceSupport: " + HresultText(c.driverResult) + ")";
  }
  return line + "\n";
}

std::string NameText(const Verdict& v) { return v.nameWritten ? Quote(v.name) : "(not written)"; }

std::string ListName(const ReportInput& in) {
  return in.keywordSource == "file" ? "the list from " + Shown(in.keywordFile) : std::string("the list in use");
}

// At most kKeywordsShown keywords, quoted, then how many more.
std::string KeywordsText(const std::vector<std::u16string>& words) {
  if (words.empty()) return "none";
  std::string out;
  for (std::size_t i = 0; i < words.size() && i < kKeywordsShown; ++i) out += (i ? ", " : "") + QuoteStart(words[i]);
  if (words.size() > kKeywordsShown) out += ", ... (" + std::to_string(words.size() - kKeywordsShown) + " more)";
  return out;
}


// Adapters and failed descriptions, in index order.
void AdapterLines(const Machine& m, std::string& out) {
  std::size_t a = 0, f = 0;
  while (a < m.enumeration.records.size() || f < m.enumeration.descFailures.size()) {
    // Both lists must be sorted by index for this merge. The checks against the sizes come before
    // the element reads, so neither list is read past its end once it is used up.
    const bool takeAdapter =
        f == m.enumeration.descFailures.size() || (a < m.enumeration.records.size() && m.enumeration.records[a].index < m.enumeration.descFailures[f].index);
    if (takeAdapter) {
      const AdapterRecord& r = m.enumeration.records[a++];
      // VendorName gives null for an id it has no name for; the line then shows the hexadecimal id
      // alone.
      const char* vendor = VendorName(r.vendorId);
      out += "  #" + std::to_string(r.index) + "  " + Quote(r.description.view()) + "  vendor " + HexText(r.vendorId) +
             (vendor ? std::string(" ") + vendor : std::string()) + "  device " + HexText(r.deviceId);
      if (HasSoftwareIds(r)) out += "  software render adapter";
      out += "\n";
      if (const AdapterContext* c = ContextOf(m, r.index)) out += ContextLine(*c);
    } else {
      const DescFailure& d = m.enumeration.descFailures[f++];
      out += "  #" + std::to_string(d.index) + "  GetDesc failed: hr " + HresultText(d.result) + "\n";
    }
  }
}

void WriteVerdict(JsonWriter& w, const Verdict& v) {
  w.StartObject();
  WriteVerdictMembers(w, v);
  w.EndObject();
}

void WriteReason(JsonWriter& w, const Reason& r) {
  w.StartObject();
  w.Key("rule");
  WriteString(w, r.rule);
  // An empty keyword is still written when the rule is "keyword", because a list can hold an empty
  // element and the reader must see that it was the one that matched. For other rules an empty
  // keyword means there is none, and the key is left out.
  if (!r.keyword.empty() || r.rule == "keyword") {
    w.Key("keyword");
    WriteString(w, r.keyword);
  }
  // Zero stands for no place, so the number needs no separate flag.
  if (r.place) {
    w.Key("place");
    w.Uint64(r.place);
  }
  // Adapter 0 is a real index, so presence is told by a flag and not by the value.
  if (r.hasAdapter) {
    w.Key("adapter");
    w.Uint(r.adapter);
  }
  w.Key("text");
  WriteString(w, r.text);
  w.EndObject();
}

// Writes the key in both cases, null when the value is absent, so that the set of keys does not
// depend on what happened.
void WriteOptionalHresult(JsonWriter& w, const char* key, bool present, std::int32_t hr) {
  w.Key(key);
  if (present) {
    WriteHresult(w, hr);
  } else {
    w.Null();
  }
}

}  // namespace

// "unsupported" is an array because several rules can hold at once, and it is empty when there is
// no reason to list; the other three are single objects.
void WriteReasons(JsonWriter& w, const Explanation& e) {
  w.Key("reasons");
  w.StartObject();
  w.Key("discrete");
  WriteReason(w, e.discrete);
  w.Key("unsupported");
  w.StartArray();
  for (const auto& r : e.unsupported) WriteReason(w, r);
  w.EndArray();
  w.Key("name");
  WriteReason(w, e.name);
  w.Key("factory");
  WriteReason(w, e.factory);
  w.EndObject();
}


bool Agree(const ReportInput& in) { return in.verdict == in.explanation->verdict; }

// The guard for everything that reads in.recorded->verdict: recorded may be null, and even when
// set it may carry no verdict.
bool HasRecordedVerdict(const ReportInput& in) { return in.recorded && in.recorded->hasVerdict; }

// Names are compared only when both were written. Written before and not written now is a
// difference; not written in either is none, whatever the two name fields hold.
bool RecordedNameDiffers(const ReportInput& in) {
  if (!HasRecordedVerdict(in)) return false;
  const Verdict& was = in.recorded->verdict;
  return was.nameWritten != in.verdict.nameWritten || (was.nameWritten && was.name != in.verdict.name);
}

// Call only when HasRecordedVerdict is true, as recorded is dereferenced unchecked. Without
// ownList there is no second result to compare, so the present verdict stands in for that of the
// report's own list.
ReplayOutcome OutcomeOf(const ReportInput& in) {
  const Verdict& own = in.ownList ? in.ownList->verdict : in.verdict;
  return JudgeReplay(in.recorded->verdict, own, in.verdict);
}

std::string OutcomeText(const ReportInput& in) {
  switch (OutcomeOf(in)) {
    case ReplayOutcome::Same:
      return "the same verdict as the report recorded";
    case ReplayOutcome::Differs:
      // With no recorded list there is nothing to rerun the old verdict with, so a list from a
      // file leaves the cause of the difference open and the message says so.
      if (!in.recorded->hasKeywords && in.keywordSource == "file") {
        return "RECORDED VERDICT DIFFERS: the report recorded no list, so a change that " + ListName(in) +
               " makes cannot be told from a fault";
      }
      return "RECORDED VERDICT DIFFERS: the report's own list does not give the verdict it recorded";
    // Leaves the switch for the return below it, which also gives the function a return value on
    // every path.
    case ReplayOutcome::WhatIf:
      break;
  }
  return "what-if: " + ListName(in) + " changes the verdict; the report's own list gives the one it recorded";
}

// Needs both recorded and ownList; AnswerLines calls it only when they are set.
std::string ListChangeLines(const ReportInput& in) {
  const KeywordChange change = CompareKeywordLists(in.recorded->keywords, *in.keywords);
  std::string out = "  against the report's own list: added " + KeywordsText(change.added) + "; removed " +
                    KeywordsText(change.removed) + "\n";
  const ReplayOutcome outcome = OutcomeOf(in);
  // The deciding keywords are looked up only for a what-if, where the change of list explains the
  // change of verdict. For the other outcomes the value stays empty and neither "decides" line is
  // printed.
  const DecidingChange deciding =
      outcome == ReplayOutcome::WhatIf ? DecidingKeywords(change, *in.ownList, *in.explanation) : DecidingChange{};
  if (deciding.added) out += "  decides: added " + Quote(deciding.added->keyword) + ": " + deciding.added->text + "\n";
  if (deciding.removed) {
    out += "  decides: removed " + Quote(deciding.removed->keyword) + ", which the report's own list finds: " +
           deciding.removed->text + "\n";
  }
  if (outcome == ReplayOutcome::Differs) {
    out += "  its own list gives: " + SummaryLine(in.ownList->verdict);
  }
  return out;
}

// The line feed at the end is part of the result; callers append it as it is.
std::string SummaryLine(const Verdict& v) {
  return std::string("discrete ") + YesNo(v.discrete) + ", unsupported " + YesNo(v.unsupported) + ", name " +
         NameText(v) + "\n";
}

// Builds a complete document of its own, with no mode, so that a failed run can still give JSON.
// "status" is the numeric exit status and "kind" the name ExitStatusName gives it.
std::string JsonError(int status, const std::string& message) {
  ReportJson report(nullptr);
  JsonWriter& w = report.writer();
  w.Key("error");
  w.StartObject();
  w.Key("status");
  w.Int(status);
  w.Key("kind");
  w.String(ExitStatusName(status));
  w.Key("message");
  WriteString(w, message);
  w.EndObject();
  return report.Text();
}

namespace {

std::string Heading(const ReportInput& in) {
  const Machine& m = *in.machine;
  // A report is also a replay, so it has to be tested before the plain snapshot case or it would
  // be announced as a snapshot.
  if (in.replay && in.recorded && in.recorded->report) {
    return "Assessment of the report " + Shown(in.source) + " (no DLL involved; it was made by " +
           (in.recorded->mode == "dll" ? std::string("the DLL") : "a replay") + "):\n";
  }
  if (in.replay) return "Assessment of the snapshot " + Shown(in.source) + " (no DLL involved):\n";
  return "GetDiscreteGraphicsInfo of " + Shown(in.source) +
         (m.dllFileVersion.empty() ? "" : " (FileVersion " + Shown(m.dllFileVersion) + ")") + ":\n";
}

// The three answers; beside each, what a replayed report recorded when that differs.
// The notes that answer "but I have an NVIDIA GPU": right under the answers, not
// at the end of the report.
bool LeadingNote(const Note& n) { return n.code == "discrete-not-first" || n.code == "discrete-ignored"; }

// Returns copies, the explanation's notes first and the second opinion's after them; opinion may
// be null. NoteLines depends on the copy, since it moves notes out of it.
std::vector<Note> AllNotes(const Explanation& e, const SecondOpinion* opinion) {
  std::vector<Note> notes = e.notes;
  if (opinion) notes.insert(notes.end(), opinion->notes.begin(), opinion->notes.end());
  return notes;
}

std::string AnswerLines(const ReportInput& in) {
  // Null unless a verdict was recorded. The arguments of the lambda are evaluated even when it
  // returns nothing, so each one tests rec before it reads through it.
  const Recorded* rec = HasRecordedVerdict(in) ? in.recorded : nullptr;
  auto recorded = [&](bool differs, const std::string& was) {
    return rec && differs ? "   (the report recorded " + was + ")" : std::string();
  };
  std::string out = "  discrete      " + YesNo(in.verdict.discrete) +
                    recorded(rec && rec->verdict.discrete != in.verdict.discrete, rec ? YesNo(rec->verdict.discrete) : "") +
                    "\n";
  out += "  unsupported   " + YesNo(in.verdict.unsupported) +
         recorded(rec && rec->verdict.unsupported != in.verdict.unsupported, rec ? YesNo(rec->verdict.unsupported) : "") +
         "\n";
  out += "  name          " + NameText(in.verdict) +
         recorded(RecordedNameDiffers(in), rec ? NameText(rec->verdict) : "") + "\n";
  if (rec) {
    out += "  " + OutcomeText(in) + "\n";
    if (in.ownList) out += ListChangeLines(in);
  }
  // NoteLines leaves out exactly the notes printed here, by the same LeadingNote test, so a note
  // appears once in the report.
  for (const Note& n : AllNotes(*in.explanation, in.opinion)) {
    if (LeadingNote(n)) out += "  note: " + n.text + "\n";
  }
  return out;
}

std::string MachineLines(const ReportInput& in) {
  const Machine& m = *in.machine;
  std::string machineLine;
  if (m.windows.known) machineLine += "Windows " + WindowsText(m.windows);
  // Only a replay shows the DLL's version here; for a live run Heading has already printed it.
  if (in.replay && !m.dllFileVersion.empty()) {
    machineLine += (machineLine.empty() ? "" : ", ") + ("DLL FileVersion " + Shown(m.dllFileVersion));
  }
  std::string out;
  // The blank line is tied to the two lines below it, so a machine with neither fact leaves no gap
  // in the report.
  if (!machineLine.empty() || !m.capturedAt.empty()) out += "\n";
  if (!machineLine.empty()) out += "Machine: " + machineLine + "\n";
  if (!m.capturedAt.empty()) {
    out += "Captured: " + Shown(m.capturedAt) + (m.toolVersion.empty() ? "" : " by mirelprobe " + Shown(m.toolVersion)) +
           "\n";
  }
  return out;
}

std::string EnumerationLines(const Machine& m) {
  std::string out = "\nAdapters enumerated by DXGI";
  if (!m.factoryInterface.empty()) out += " (" + Shown(m.factoryInterface) + ")";
  out += ":\n";
  // Returns early, since without a factory there are no adapters to list and no end result to
  // report.
  if (m.FactoryFailed()) return out + "  none: CreateDXGIFactory1 failed with hr " + HresultText(m.enumeration.factoryResult) + "\n";
  AdapterLines(m, out);
  if (m.Interrupted()) {
    out += "  the enumeration ended with an exception\n";
  } else if (m.enumeration.records.empty() && m.enumeration.descFailures.empty()) {
    // Printed only for an enumeration that ran to its end; after an exception an empty list would
    // not show that there are no adapters.
    out += "  none\n";
  }
  if (m.hasEndResult) out += "  EnumAdapters1 ended with " + HresultText(m.enumeration.endResult) + "\n";
  return out;
}

std::string WhyLines(const Explanation& e) {
  std::string out = "\nWhy:\n  discrete: " + e.discrete.text + "\n";
  for (std::size_t i = 0; i < e.unsupported.size(); ++i) {
    out += std::string(i == 0 ? "  unsupported: " : "  unsupported, also: ") + e.unsupported[i].text + "\n";
  }
  return out + "  name: " + e.name.text + "\n  factory: " + e.factory.text + "\n";
}

// The machine's notes; the list's warnings go to standard error.
std::string NoteLines(const Explanation& e, const SecondOpinion* opinion) {
  std::vector<Note> notes;
  // The range is a temporary vector that lives until the loop ends, so moving from n leaves the
  // explanation untouched.
  for (Note& n : AllNotes(e, opinion)) {
    if (!LeadingNote(n)) notes.push_back(std::move(n));
  }
  if (notes.empty()) return {};
  std::string out = "\nNotes:\n";
  for (std::size_t i = 0; i < notes.size() && i < kNotesShown; ++i) out += "  - " + notes[i].text + "\n";
  // Counts what is left after the leading notes are taken out: of 23 notes with one leading, 22
  // remain, 20 are shown and the line says 2 more.
  if (notes.size() > kNotesShown) {
    out += "  (" + std::to_string(notes.size() - kNotesShown) + " more; --json lists every note)\n";
  }
  return out;
}

// The origin depends on both the source and the mode. A list from a file is said to have been
// passed to UpdateUnsupportVGA only for a live run, because a replay calls no DLL.
std::string KeywordListLine(const ReportInput& in) {
  const mirel::KeywordList& k = *in.keywords;
  std::string origin;
  if (in.keywordSource == "file") {
    origin = "from " + Shown(in.keywordFile) + (in.replay ? "" : ", passed to UpdateUnsupportVGA");
  } else if (in.keywordSource == "report") {
    origin = "as the report recorded it";
  } else {
    origin = in.replay ? "built-in" : "built-in, the DLL's at load; a host may set another with UpdateUnsupportVGA";
  }
  std::string out = "\nKeyword list (" + origin + ", " + Count(k.size(), "entry", "entries") + "):";
  for (std::size_t i = 0; i < k.size() && i < kKeywordsShown; ++i) out += (i ? ", " : " ") + QuoteStart(k[i]);
  if (k.size() > kKeywordsShown) out += ", ... (" + std::to_string(k.size() - kKeywordsShown) + " more)";
  out += "\n";
  // ownList is set when the report's own list was judged as well, so both lists are shown and the
  // reader can compare them.
  if (in.ownList) {
    const mirel::KeywordList& own = in.recorded->keywords;
    out += "The report's own list (" + Shown(in.recorded->keywordOrigin) + ", " + Count(own.size(), "entry", "entries") +
           "):";
    for (std::size_t i = 0; i < own.size() && i < kKeywordsShown; ++i) out += (i ? ", " : " ") + Quote(own[i]);
    if (own.size() > kKeywordsShown) out += ", ... (" + std::to_string(own.size() - kKeywordsShown) + " more)";
    out += "\n";
  }
  return out;
}

// Applies to a live run only, where in.verdict comes from the DLL and the explanation from the
// code linked into the tool. When the two differ, the reasons printed above belong to another
// verdict, and the reader has to be told.
std::string DisagreementLine(const ReportInput& in) {
  if (in.replay || Agree(in)) return {};
  const Verdict& v = in.explanation->verdict;
  return "\nDISAGREEMENT: the assessment linked into this tool reaches discrete " + YesNo(v.discrete) +
         ", unsupported " + YesNo(v.unsupported) + ", name " + NameText(v) +
         ", not the DLL's verdict above; the reasons do not explain it.\n";
}

// With another list than the report's: its own list's verdict, the keywords the
// two do not share and which of them set the flag.
void WriteListChange(JsonWriter& w, const ReportInput& in) {
  w.Key("ownList");
  WriteVerdict(w, in.ownList->verdict);
  const KeywordChange change = CompareKeywordLists(in.recorded->keywords, *in.keywords);
  // The pairs hold pointers to the two vectors, which avoids copying them; change must therefore
  // outlive the loop.
  for (const auto& [key, words] : {std::pair{"added", &change.added}, std::pair{"removed", &change.removed}}) {
    w.Key(key);
    w.StartArray();
    for (const std::u16string& k : *words) WriteString(w, mirel::ConvertWideToUtf8(k));
    w.EndArray();
  }
  const DecidingChange deciding = DecidingKeywords(change, *in.ownList, *in.explanation);
  w.Key("deciding");
  w.StartObject();
  for (const auto& [key, reason] : {std::pair{"added", deciding.added}, std::pair{"removed", deciding.removed}}) {
    w.Key(key);
    // Both keys are written, with null on the side where no keyword decided.
    if (reason) {
      WriteReason(w, *reason);
    } else {
      w.Null();
    }
  }
  w.EndObject();
}

void WriteRecorded(JsonWriter& w, const ReportInput& in) {
  // Without a recorded verdict the key is left out altogether, not written as null.
  if (!HasRecordedVerdict(in)) return;
  w.Key("recorded");
  w.StartObject();
  w.Key("mode");
  WriteString(w, in.recorded->mode);
  w.Key("verdict");
  WriteVerdict(w, in.recorded->verdict);
  w.Key("same");
  // "same" compares the recorded verdict with the present one, while "outcome" also takes the
  // result under the report's own list into account and so separates a what-if from a real
  // difference.
  w.Bool(in.recorded->verdict == in.verdict);
  const ReplayOutcome outcome = OutcomeOf(in);
  w.Key("outcome");
  w.String(outcome == ReplayOutcome::Same ? "same" : outcome == ReplayOutcome::Differs ? "differs" : "what-if");
  if (in.ownList) WriteListChange(w, in);
  w.EndObject();
}

void WriteEnumeration(JsonWriter& w, const Machine& m) {
  w.Key("factoryInterface");
  if (m.factoryInterface.empty()) {
    w.Null();
  } else {
    WriteString(w, m.factoryInterface);
  }
  WriteOptionalHresult(w, "factoryError", m.FactoryFailed(), m.enumeration.factoryResult);
  w.Key("exception");
  w.Bool(m.Interrupted());
  WriteOptionalHresult(w, "endResult", m.hasEndResult, m.enumeration.endResult);
  WriteAdapters(w, m, true);
  w.Key("descFailures");
  WriteDescFailures(w, m.enumeration.descFailures);
  WriteGpuPreference(w, m);
}

void WriteCapture(JsonWriter& w, const ReportInput& in) {
  // An empty file name means that no capture was asked for. Otherwise the object holds either
  // "bytes" or "error", depending on "written".
  if (in.captureFile.empty()) return;
  w.Key("capture");
  w.StartObject();
  w.Key("file");
  WriteString(w, in.captureFile);
  w.Key("written");
  w.Bool(in.captureWritten);
  if (in.captureWritten) {
    w.Key("bytes");
    w.Uint64(in.captureBytes);
  } else {
    w.Key("error");
    WriteString(w, in.captureError);
  }
  w.EndObject();
}

// The machine's notes, the list's warnings and the second opinion's, in that order.
void WriteNotes(JsonWriter& w, const ReportInput& in) {
  w.Key("notes");
  w.StartArray();
  // Stands in for the notes of an absent second opinion. It has to be a named variable, because
  // the loop below takes its address.
  const std::vector<Note> none;
  for (const std::vector<Note>* list :
       {&in.explanation->notes, &in.keywordNotes, in.opinion ? &in.opinion->notes : &none}) {
    for (const Note& n : *list) {
      WriteNote(w, n);
    }
  }
  w.EndArray();
}

}  // namespace

std::string HumanReport(const ReportInput& in) {
  const Machine& m = *in.machine;
  std::string out = Heading(in) + AnswerLines(in) + MachineLines(in) + EnumerationLines(m);
  // The second opinion is optional; its lines sit between the adapters they refer to and the
  // reasons.
  if (in.opinion) out += "\n" + PreferenceLines(m, *in.opinion);
  out += WhyLines(*in.explanation) + NoteLines(*in.explanation, in.opinion) + KeywordListLine(in) +
         DisagreementLine(in);
  // Wraps the joined text once, so the sections need not know the width.
  return FitToColumns(out, in.width);
}

std::string JsonReport(const ReportInput& in) {
  ReportJson report(in.replay ? "replay" : "dll");
  JsonWriter& w = report.writer();
  w.Key("source");
  WriteString(w, in.source);
  w.Key("verdict");
  WriteVerdict(w, in.verdict);
  w.Key("assessment");
  // The verdict reached by the linked assessment, beside the one reported above; "agree" saves the
  // reader the comparison. All three are written for a replay too.
  WriteVerdict(w, in.explanation->verdict);
  w.Key("agree");
  w.Bool(Agree(in));
  WriteRecorded(w, in);
  w.Key("machine");
  w.StartObject();
  WriteMachineContext(w, *in.machine);
  w.EndObject();
  WriteEnumeration(w, *in.machine);
  if (in.opinion) WriteSecondOpinion(w, *in.opinion);
  WriteReasons(w, *in.explanation);
  WriteKeywords(w, in.keywordSource, in.keywordSource != "built-in" ? &in.keywordFile : nullptr, *in.keywords);
  WriteCapture(w, in);
  WriteNotes(w, in);
  return report.Text();
}

}  // namespace mirelprobe
