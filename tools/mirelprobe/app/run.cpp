#include "run.h"

#include <new>
#include <optional>

#include "batch.h"
#include "check_sdk.h"
#include "exit_status.h"
#include "html.h"
#include "keyword_check.h"
#include "list_warnings.h"
#include "live.h"
#include "machine_source.h"
#include "progress.h"
#include "tally_file.h"
#include "log_replay.h"
#include "options.h"
#include "report.h"
#include "second_opinion.h"
#include "snapshot.h"
#include "text_encoding.h"
#include "text_file.h"

#ifndef MIRELPROBE_VERSION
#define MIRELPROBE_VERSION "0"
#endif

namespace mirelprobe {

namespace {

// Where a run's output goes; every failure is one line on standard error and,
// under --json, an object on standard output.
struct Streams {
  bool json;
  std::string& out;
  std::string& err;

  int Fail(int status, const std::string& message) {
    err = ToolLine(message);
    if (json) out = JsonError(status, message);
    return status;
  }
};

// The list the run assesses with, and where it came from.
struct ListChoice {
  mirel::KeywordList keywords = mirel::UnsupportedVgaList().Snapshot();
  std::string text;  // a --keywords file's text, as the DLL is given it
  std::string source = "built-in";
  std::string file;
  std::vector<Note> notes;
};

int CheckSdkCommand(const Options& o, Streams& io) {
  std::string sdkErr;
  const int status = RunCheckSdk(o.checkSdkFile, o.json, io.out, sdkErr);
  // A file that cannot be checked at all says so in one line, as every failure does.
  if (io.out.empty() && status != kExitOk) {
    const std::string prefix = "mirelprobe: ";
    std::string message = sdkErr.compare(0, prefix.size(), prefix) == 0 ? sdkErr.substr(prefix.size()) : sdkErr;
    while (!message.empty() && message.back() == '\n') message.pop_back();
    return io.Fail(status, message);
  }
  io.err = std::move(sdkErr);
  return status;
}

// kExitOk, or the status of a keyword file that cannot be read or that the DLL would ignore.
int ReadKeywordFile(const Options& o, ListChoice& list, std::vector<std::string>& keep, Streams& io) {
  const std::string shown = o.keywordsFile == "-" ? "standard input" : o.keywordsFile;
  FileRead file;
  KeywordCheck check;
  try {
    file = ReadFileLimited(o.keywordsFile, kMaxKeywordBytes, "a keyword file");
    // The bytes as a host would pass them: the DLL parses UTF-8 alone, so a
    // byte-order mark is judged as the DLL judges it, and only named here.
    if (file.ok) check = CheckKeywordText(file.bytes);
  } catch (const std::bad_alloc&) {
    // The file's fault, not the tool's: it needs more memory than is left.
    return io.Fail(kExitKeywordFile, shown + ": too large for the memory left");
  }
  if (!file.ok) return io.Fail(kExitKeywordFile, shown + ": " + file.error);
  if (!check.withinLimits) return io.Fail(kExitKeywordFile, shown + ": " + check.reason);
  if (!check.usable) {
    const char* bomless = BomlessUtf16(file.bytes);
    const std::string encoding = bomless ? bomless : DecodeText(file.bytes).encoding;
    std::string why = shown + ": UpdateUnsupportVGA would ignore this text: " + check.reason;
    if (encoding != "UTF-8") {
      why += " (the file is " + encoding + "; UpdateUnsupportVGA reads UTF-8 without a BOM, so save it that way)";
    }
    return io.Fail(kExitKeywords, why);
  }
  list.keywords = std::move(check.entries);
  list.text = file.bytes.substr(0, file.bytes.find('\0'));
  list.source = "file";
  list.file = shown;
  list.notes = std::move(check.notes);
  if (o.keywordsFile != "-") keep.push_back(o.keywordsFile);
  return kExitOk;
}

ListInUse InUse(const ListChoice& choice) {
  ListInUse list;
  list.keywords = &choice.keywords;
  list.source = choice.source;
  list.file = choice.file;
  list.warnings = choice.notes;
  return list;
}

int BatchCommand(const Options& o, AssessedSource& machines, Configurations& configurations,
                 const std::vector<Note>& notes, const ListInUse& list, std::vector<std::string>& keep, unsigned width,
                 Streams& io) {
  if (!o.expectFile.empty()) keep.push_back(o.expectFile);
  Progress progress(StandardErrorIsTerminal());
  BatchResult batch = RunBatch(o, machines, configurations, notes, list, keep, width, progress);
  if (!batch.fatal.empty()) return io.Fail(batch.status, batch.fatal);
  io.out = std::move(batch.out);
  io.err = std::move(batch.err);
  return batch.status;
}

// Replayed machines, each assessed as it is read: a report with its own list
// unless --keywords gave one.
int ReplayBatch(const Options& o, MachineSource& source, const std::vector<Note>& notes, const ListChoice& choice,
                std::vector<std::string>& keep, unsigned width, Streams& io) {
  const ListInUse list = InUse(choice);
  Configurations configurations(choice.keywords, BatchNeedsHits(o, list), !o.tallyFile.empty());
  ReplayedMachines machines(source, configurations, choice.source == "built-in");
  return BatchCommand(o, machines, configurations, notes, list, keep, width, io);
}

// --merge: the reduce step, the tallies' machines assessed again once per configuration.
int MergeCommand(const Options& o, std::vector<std::string>& keep, unsigned width, Streams& io) {
  TallyReader tallies;
  std::string why;
  if (!tallies.Open(o.mergeFiles, why)) return io.Fail(kExitSnapshot, why);
  const ListInUse list = tallies.list();
  Configurations configurations(*list.keywords, BatchNeedsHits(o, list), !o.tallyFile.empty());
  if (!tallies.Load(configurations, why)) return io.Fail(kExitSnapshot, why);
  keep.insert(keep.end(), o.mergeFiles.begin(), o.mergeFiles.end());
  return BatchCommand(o, tallies, configurations, tallies.notes(), list, keep, width, io);
}

// One snapshot or report: its machine, and the list a report recorded unless
// --keywords gave another.
int ReadOneSnapshot(const Options& o, const std::string& file, const FileRead& read, SnapshotRead& snap,
                    ListChoice& list, std::vector<std::string>& keep, Streams& io) {
  snap = ParseSnapshot(read.bytes);
  if (!snap.ok) {
    std::string why = snap.error;
    if (const char* guess = BomlessUtf16(read.bytes)) {
      why += " (the file looks like " + std::string(guess) + "; save it as UTF-8 or UTF-16 with a BOM)";
    } else if (read.encoding != "UTF-8") {
      why += " (read as " + read.encoding + ")";
    }
    return io.Fail(kExitSnapshot, file + ": " + why);
  }
  if (file != "-") keep.push_back(file);
  if (o.keywordsFile.empty() && snap.recorded.hasKeywords) {
    list.keywords = snap.recorded.keywords;
    list.source = "report";
    list.file = file;
    list.notes = EntryWarnings(list.keywords);
  }
  return kExitOk;
}

// A debug.log replayed call by call, in the form the options ask for.
int LogCommand(const Options& o, const std::string& path, const FileRead& read, const ListChoice& list,
               std::vector<std::string>& keep, unsigned width, Streams& io) {
  LogReplayInput in;
  in.source = path == "-" ? "standard input" : FileNameOf(path);
  in.encoding = read.encoding;
  in.keywords = &list.keywords;
  in.keywordSource = list.source;
  in.keywordFile = list.file;
  in.keywordNotes = list.notes;
  in.width = width;
  if (path != "-") keep.push_back(path);
  const DebugLogRead log = ReadDebugLog(read.bytes);
  if (log.calls.empty()) {
    return io.Fail(kExitSnapshot, in.source + ": a debug.log without a GetDiscreteGraphicsInfo call (" +
                                      Count(log.lines, "line", "lines") + ", none of them the DLL's)");
  }
  in.log = &log;
  const std::vector<Explanation> calls = ExplainCalls(in);
  int status = kExitOk;
  if (!o.htmlFile.empty()) {
    const std::string page = LogHtmlPage(in, calls);
    const WriteOutcome wrote = WriteFileSafely(o.htmlFile, page, o.force, keep);
    if (!wrote.ok) {
      if (o.json) return io.Fail(kExitCapture, o.htmlFile + ": " + wrote.error);
      io.err += ToolLine(o.htmlFile + ": " + wrote.error);
      status = kExitCapture;
    } else {
      io.err += ToolLine("wrote the replay as a page to " + o.htmlFile + " (" + std::to_string(page.size()) + " bytes)");
    }
  }
  if (o.json) {
    io.out = LogJsonReport(in, calls);
  } else {
    io.out = o.summary ? LogSummary(in, calls) : LogHumanReport(in, calls);
    for (const Note& n : in.keywordNotes) io.err += ToolLine("warning: " + n.text);
  }
  return status;
}

// --capture and --html, written before the report is made: under --json a file
// that cannot be written is the run's one error object. Returns the status and
// fills failure with the first file that could not be written.
int WriteFiles(const Options& o, const Machine& machine, ReportInput& report, std::vector<std::string>& keep,
               std::string& err, std::string& failure) {
  int status = kExitOk;
  if (!o.captureFile.empty()) {
    CapturedList list;
    list.keywords = report.keywords;
    list.source = report.keywordSource;
    list.file = report.keywordFile;
    const std::string snapshot = WriteSnapshot(machine, &list);
    const WriteOutcome wrote = WriteFileSafely(o.captureFile, snapshot, o.force, keep);
    report.captureFile = o.captureFile;
    report.captureWritten = wrote.ok;
    report.captureBytes = snapshot.size();
    if (wrote.ok) {
      err += ToolLine("wrote a snapshot of " + Count(machine.enumeration.records.size(), "adapter", "adapters") +
                      " to " + o.captureFile + " (" + std::to_string(snapshot.size()) + " bytes)");
    } else {
      report.captureError = wrote.error;
      failure = o.captureFile + ": " + wrote.error;
      err += ToolLine(failure);
      status = kExitCapture;
    }
  }
  if (!o.htmlFile.empty()) {
    if (!o.captureFile.empty()) keep.push_back(o.captureFile);
    const std::string page = HtmlMachinePage(report);
    const WriteOutcome wrote = WriteFileSafely(o.htmlFile, page, o.force, keep);
    if (wrote.ok) {
      err += ToolLine("wrote the report as a page to " + o.htmlFile + " (" + std::to_string(page.size()) + " bytes)");
    } else {
      if (failure.empty()) failure = o.htmlFile + ": " + wrote.error;
      err += ToolLine(o.htmlFile + ": " + wrote.error);
      status = kExitCapture;
    }
  }
  return status;
}

// The report in the form asked for, and the status a disagreement or a
// recorded verdict that differs adds to status.
int Render(const Options& o, const ReportInput& report, int status, Streams& io) {
  if (o.json) {
    io.out = JsonReport(report);
  } else {
    if (o.summary) {
      io.out = SummaryLine(report.verdict);
      io.out.insert(io.out.size() - 1, ", " + OpinionSummary(*report.opinion));
      if (HasRecordedVerdict(report)) io.out.insert(io.out.size() - 1, "; " + OutcomeText(report));
    } else {
      io.out = HumanReport(report);
    }
    for (const Note& n : report.keywordNotes) io.err += ToolLine("warning: " + n.text);
  }
  if (!Agree(report)) {
    io.err += ToolLine("the DLL's verdict and the assessment disagree");
    status = kExitDisagreement;
  }
  if (HasRecordedVerdict(report)) {
    const ReplayOutcome outcome = OutcomeOf(report);
    if (outcome == ReplayOutcome::Differs) {
      io.err += ToolLine(report.source + ": the report recorded another verdict than its own list gives");
      if (status == kExitOk) status = kExitRecordedDiffers;
    } else if (outcome == ReplayOutcome::WhatIf) {
      io.err += ToolLine(report.source + ": " + OutcomeText(report));
      if (status == kExitOk) status = kExitWhatIf;
    }
  }
  return status;
}

// The report on a machine, once it is known: explained with the list, the
// list's warnings about it, the second opinion, the files and the output.
int ReportOn(const Options& o, const Machine& machine, ListChoice& list, ReportInput& report,
             std::vector<std::string>& keep, unsigned width, Streams& io) {
  report.keywordSource = list.source;
  report.keywordFile = list.file;
  report.keywordNotes = std::move(list.notes);
  const Explanation explanation = Explain(machine, list.keywords);
  if (report.keywordSource != "built-in") {
    for (Note& n : UseWarnings(list.keywords, UseOfKeywords({&machine}, list.keywords), false)) {
      report.keywordNotes.push_back(std::move(n));
    }
  }
  if (report.replay) report.verdict = explanation.verdict;
  // Replaying a report always also judges it with the list it recorded.
  std::optional<Explanation> ownList;
  if (HasRecordedVerdict(report) && report.recorded->hasKeywords && list.source == "file") {
    ownList = Explain(machine, report.recorded->keywords);
    report.ownList = &*ownList;
  }
  report.machine = &machine;
  report.width = width;
  report.explanation = &explanation;
  report.keywords = &list.keywords;
  const SecondOpinion opinion = SecondOpinionOf(machine, report.verdict.discrete);
  report.opinion = &opinion;

  std::string writeFailure;
  const int status = WriteFiles(o, machine, report, keep, io.err, writeFailure);
  if (o.json && !writeFailure.empty()) return io.Fail(kExitCapture, writeFailure);
  return Render(o, report, status, io);
}

// --replay: a corpus (several targets, a folder, a stream of lines), a
// debug.log, or one snapshot or report.
int ReplayCommand(const Options& o, ListChoice& list, std::vector<std::string>& keep, unsigned width, Streams& io) {
  for (const std::string& t : o.replayFiles) {
    if (t != "-") keep.push_back(t);
  }
  // A folder's walk reads its files as it goes: no output may land among them.
  for (const std::string* output : {&o.htmlFile, &o.writeExpectFile, &o.tallyFile}) {
    const std::string folder = output->empty() ? std::string() : WalkReading(*output, o.replayFiles);
    if (!folder.empty()) {
      return io.Fail(kExitCapture, *output + ": is a file this run reads (in the folder " + folder +
                                       "); it is never replaced, not even with --force");
    }
  }
  const LineNames lines{o.linesName, o.linesFirst};
  std::vector<Note> notes;
  if (IsBatch(o)) {
    const std::unique_ptr<MachineSource> machines = ReplayTargets(o.replayFiles, &notes, lines);
    return ReplayBatch(o, *machines, notes, list, keep, width, io);
  }
  const std::string& file = o.replayFiles.front();
  ReplayInput input = OpenReplayInput(file, &notes, lines, kMaxDebugLogBytes);
  if (input.machines) return ReplayBatch(o, *input.machines, notes, list, keep, width, io);
  if (!input.single) return io.Fail(kExitSnapshot, file + ": " + input.error);
  FileRead read;
  try {
    read = input.reread ? ReadTextFileLimited(file, kMaxDebugLogBytes, "a snapshot or debug.log")
                        : DecodedFile(std::move(input.document));
  } catch (const std::bad_alloc&) {
    return io.Fail(kExitSnapshot, file + ": too large for the memory left");
  }
  if (!read.ok) return io.Fail(kExitSnapshot, file + ": " + read.error);
  if (LooksLikeDebugLog(read.bytes)) return LogCommand(o, file, read, list, keep, width, io);
  SnapshotRead snap;
  if (const int status = ReadOneSnapshot(o, file, read, snap, list, keep, io)) return status;
  ReportInput report;
  report.replay = true;
  report.source = file;
  if (snap.recorded.report) report.recorded = &snap.recorded;
  return ReportOn(o, snap.machine, list, report, keep, width, io);
}

// A live run: the DLL's verdict on this machine.
int LiveCommand(const Options& o, LiveProbe live, ListChoice& list, std::vector<std::string>& keep, unsigned width,
                Streams& io) {
  LiveRun dll = live(o.keywordsFile.empty() ? nullptr : &list.text);
  if (!dll.ok) return io.Fail(kExitDll, dll.error);
  ReportInput report;
  // A customer sends the report: the folders above the DLL are theirs.
  report.source = o.fullPath ? dll.dllPath : FileNameOf(dll.dllPath);
  report.verdict = dll.verdict;
  keep.push_back(dll.dllPath);
  return ReportOn(o, dll.machine, list, report, keep, width, io);
}

// --output: the report goes to the file, under the rules of every file the tool
// writes; one that cannot be written leaves a text report on standard output.
int WriteOutput(const Options& o, int status, std::vector<std::string> keep, Streams& io) {
  if (io.out.empty()) return status;
  for (const std::string* other : {&o.captureFile, &o.htmlFile, &o.writeExpectFile}) {
    if (!other->empty()) keep.push_back(*other);
  }
  const std::string text = o.json ? io.out : Escape(io.out, false, true);
  const WriteOutcome wrote = WriteFileSafely(o.outputFile, text, o.force, keep);
  if (!wrote.ok) {
    const std::string failure = o.outputFile + ": " + wrote.error;
    if (o.json) return io.Fail(kExitCapture, failure);
    io.err += ToolLine(failure);
    return kExitCapture;
  }
  io.err += ToolLine("wrote the report to " + o.outputFile + " (" + std::to_string(text.size()) + " bytes)");
  io.out.clear();
  return status;
}

// What every run but --check-sdk, --help and --version does.
int AssessCommand(const Options& o, LiveProbe live, Streams& io) {
  if (!live) {
    if (!o.captureFile.empty()) {
      return io.Fail(kExitUsage, "--capture needs the Windows build, which enumerates adapters (try --help)");
    }
    if (o.replayFiles.empty() && o.mergeFiles.empty()) {
      return io.Fail(kExitUsage, "this build has no DLL to load: it supports --replay and --check-sdk only (try --help)");
    }
  }
  ListChoice list;
  std::vector<std::string> keep;  // files this run reads: never replaced by its output
  if (!o.keywordsFile.empty()) {
    if (const int status = ReadKeywordFile(o, list, keep, io)) return status;
  }
  // A file is no terminal: it gets the lines unwrapped, as a pipe does.
  const unsigned width = o.widthGiven ? o.width : o.outputFile.empty() ? TerminalWidth() : 0;
  const int status = !o.mergeFiles.empty()    ? MergeCommand(o, keep, width, io)
                     : !o.replayFiles.empty() ? ReplayCommand(o, list, keep, width, io)
                                              : LiveCommand(o, live, list, keep, width, io);
  return o.outputFile.empty() ? status : WriteOutput(o, status, std::move(keep), io);
}

int CommandOf(const ParsedOptions& parsed, LiveProbe live, Streams& io) {
  const Options& o = parsed.options;
  std::string& out = io.out;
  if (!parsed.error.empty()) return io.Fail(kExitUsage, parsed.error + " (try --help)");
  if (o.help) {
    out = HelpText(live != nullptr);
    return kExitOk;
  }
  if (o.version) {
    out = "mirelprobe " MIRELPROBE_VERSION "\n";
    return kExitOk;
  }
  if (o.checkSdk) {
    const int status = CheckSdkCommand(o, io);
    return o.outputFile.empty() ? status : WriteOutput(o, status, {o.checkSdkFile}, io);
  }
  return AssessCommand(o, live, io);
}

int RunChecked(const std::vector<std::string>& args, LiveProbe live, std::string& out, std::string& err) {
  const ParsedOptions parsed = ParseOptions(args);
  const Options& o = parsed.options;
  Streams io{o.json, out, err};
  const int status = CommandOf(parsed, live, io);
  // The help and the lines on standard error wrap like the report.
  if (o.help) out = FitToColumns(out, o.widthGiven ? o.width : TerminalWidth());
  err = FitToColumns(err, o.widthGiven ? o.width : TerminalWidth(true));
  return status;
}

}  // namespace

int Run(const std::vector<std::string>& args, std::string& out, std::string& err) noexcept {
  return RunWith(args, LiveSupported() ? RunLive : nullptr, out, err);
}

int RunWith(const std::vector<std::string>& args, LiveProbe live, std::string& out, std::string& err) noexcept {
  try {
    const int status = RunChecked(args, live, out, err);
    // Whatever a field's own escaping missed: only the tool's line feeds stay.
    if (!AsksForJson(args)) out = Escape(out, false, true);
    err = Escape(err, false, true);
    return status;
  } catch (...) {
  }
  // Building a message may itself run out of memory: then main prints a fixed one.
  out.clear();
  err.clear();
  try {
    err = ToolLine("out of memory");
  } catch (...) {
  }
  return kExitInternal;
}

}  // namespace mirelprobe
