#include "run.h"

#include "batch.h"
#include "check_sdk.h"
#include "exit_status.h"
#include "html.h"
#include "keyword_check.h"
#include "list_warnings.h"
#include "live.h"
#include "options.h"
#include "report.h"
#include "second_opinion.h"
#include "snapshot.h"
#include "text_file.h"

#ifndef MIRELPROBE_VERSION
#define MIRELPROBE_VERSION "0"
#endif

namespace mirelprobe {

namespace {

// Far beyond any real list (10,000 keywords are about 200 KB), small enough to hold.
constexpr std::size_t kMaxKeywordBytes = 16u << 20;

int RunChecked(const std::vector<std::string>& args, LiveProbe live, std::string& out, std::string& err) {
  const ParsedOptions parsed = ParseOptions(args);
  const Options& o = parsed.options;
  // Every failure: one line on standard error, and under --json an object on standard output.
  auto fail = [&](int status, const std::string& message) {
    err = ToolLine(message);
    if (o.json) out = JsonError(status, message);
    return status;
  };
  if (!parsed.error.empty()) return fail(kExitUsage, parsed.error + " (try --help)");
  if (o.help) {
    out = HelpText(live != nullptr);
    return kExitOk;
  }
  if (o.version) {
    out = "mirelprobe " MIRELPROBE_VERSION "\n";
    return kExitOk;
  }
  if (o.checkSdk) {
    std::string sdkErr;
    const int status = RunCheckSdk(o.checkSdkFile, o.json, out, sdkErr);
    // A file that cannot be checked at all says so in one line, as every failure does.
    if (out.empty() && status != kExitOk) {
      const std::string prefix = "mirelprobe: ";
      std::string message = sdkErr.compare(0, prefix.size(), prefix) == 0 ? sdkErr.substr(prefix.size()) : sdkErr;
      while (!message.empty() && message.back() == '\n') message.pop_back();
      return fail(status, message);
    }
    err = std::move(sdkErr);
    return status;
  }
  if (!live) {
    if (!o.captureFile.empty()) {
      return fail(kExitUsage, "--capture needs the Windows build, which enumerates adapters (try --help)");
    }
    if (o.replayFiles.empty()) {
      return fail(kExitUsage, "this build has no DLL to load: it supports --replay and --check-sdk only (try --help)");
    }
  }

  ReportInput report;
  mirel::KeywordList keywords = mirel::UnsupportedVgaList().Snapshot();
  std::string keywordText;
  std::vector<std::string> keep;  // files this run reads: never replaced by its output
  if (!o.keywordsFile.empty()) {
    const std::string shown = o.keywordsFile == "-" ? "standard input" : o.keywordsFile;
    const FileRead file = ReadFileLimited(o.keywordsFile, kMaxKeywordBytes, "a keyword file");
    if (!file.ok) return fail(kExitKeywordFile, shown + ": " + file.error);
    KeywordCheck check = CheckKeywordText(file.bytes);
    if (!check.usable) {
      return fail(kExitKeywords, shown + ": UpdateUnsupportVGA would ignore this text: " + check.reason);
    }
    keywords = std::move(check.entries);
    keywordText = file.bytes.substr(0, file.bytes.find('\0'));
    report.keywordSource = "file";
    report.keywordFile = shown;
    report.keywordNotes = std::move(check.notes);
    if (o.keywordsFile != "-") keep.push_back(o.keywordsFile);
  }

  Machine machine;
  SnapshotRead snap;
  const unsigned width = o.widthGiven ? o.width : TerminalWidth();
  if (!o.replayFiles.empty()) {
    std::vector<ReplayFile> files;
    std::string why;
    if (!ExpandReplayTargets(o.replayFiles, files, why)) return fail(kExitSnapshot, why);
    if (files.empty()) return fail(kExitSnapshot, o.replayFiles.front() + ": no snapshots (*.json) in this folder");
    if (IsBatch(o, files)) {
      for (const ReplayFile& f : files) keep.push_back(f.path);
      if (!o.expectFile.empty()) keep.push_back(o.expectFile);
      ListInUse list;
      list.keywords = &keywords;
      list.source = report.keywordSource;
      list.file = report.keywordFile;
      list.warnings = report.keywordNotes;
      BatchResult batch = RunBatch(o, files, list, keep, width);
      if (!batch.fatal.empty()) return fail(batch.status, batch.fatal);
      out = std::move(batch.out);
      err = std::move(batch.err);
      return batch.status;
    }
    const std::string& file = files.front().path;
    const FileRead read = ReadFileLimited(file, kMaxSnapshotBytes, "a snapshot");
    if (!read.ok) return fail(kExitSnapshot, file + ": " + read.error);
    snap = ParseSnapshot(read.bytes);
    if (!snap.ok) return fail(kExitSnapshot, file + ": " + snap.error);
    machine = std::move(snap.machine);
    if (file != "-") keep.push_back(file);
    report.replay = true;
    report.source = file;
    if (snap.recorded.report) report.recorded = &snap.recorded;
    // A report replays with the list it was made with, unless another is given.
    if (o.keywordsFile.empty() && snap.recorded.hasKeywords) {
      keywords = snap.recorded.keywords;
      report.keywordSource = "report";
      report.keywordFile = file;
      report.keywordNotes = EntryWarnings(keywords);
    }
  } else {
    LiveRun dll = live(o.keywordsFile.empty() ? nullptr : &keywordText);
    if (!dll.ok) return fail(kExitDll, dll.error);
    machine = std::move(dll.machine);
    report.source = dll.dllPath;
    report.verdict = dll.verdict;
    keep.push_back(dll.dllPath);
  }

  const Explanation explanation = Explain(machine, keywords);
  if (report.keywordSource != "built-in") {
    for (Note& n : UseWarnings(keywords, UseOfKeywords({&machine}, keywords), false)) {
      report.keywordNotes.push_back(std::move(n));
    }
  }
  if (report.replay) report.verdict = explanation.verdict;
  report.machine = &machine;
  report.width = width;
  report.explanation = &explanation;
  report.keywords = &keywords;
  const SecondOpinion opinion = SecondOpinionOf(machine, report.verdict.discrete);
  report.opinion = &opinion;

  // Written before the report is made: under --json a file that cannot be
  // written is the run's one error object, as every error is.
  int status = kExitOk;
  std::string writeFailure;
  if (!o.captureFile.empty()) {
    const std::string snapshot = WriteSnapshot(machine);
    const WriteOutcome wrote = WriteFileSafely(o.captureFile, snapshot, o.force, keep);
    report.captureFile = o.captureFile;
    report.captureWritten = wrote.ok;
    report.captureBytes = snapshot.size();
    if (wrote.ok) {
      err += ToolLine("wrote a snapshot of " + Count(machine.enumeration.records.size(), "adapter", "adapters") + " to " +
                  o.captureFile + " (" + std::to_string(snapshot.size()) + " bytes)");
    } else {
      report.captureError = wrote.error;
      writeFailure = o.captureFile + ": " + wrote.error;
      err += ToolLine(writeFailure);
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
      if (writeFailure.empty()) writeFailure = o.htmlFile + ": " + wrote.error;
      err += ToolLine(o.htmlFile + ": " + wrote.error);
      status = kExitCapture;
    }
  }
  if (o.json && !writeFailure.empty()) return fail(kExitCapture, writeFailure);
  if (o.json) {
    out = JsonReport(report);
  } else {
    if (o.summary) {
      out = SummaryLine(report.verdict);
      out.insert(out.size() - 1, ", " + OpinionSummary(opinion));
    } else {
      out = HumanReport(report);
    }
    for (const Note& n : report.keywordNotes) err += ToolLine("warning: " + n.text);
  }
  if (!Agree(report)) {
    err += ToolLine("the DLL's verdict and the assessment disagree");
    status = kExitDisagreement;
  }
  if (RecordedDiffers(report)) {
    err += ToolLine(report.source + ": the report recorded another verdict than this replay gives");
    if (status == kExitOk) status = kExitRecordedDiffers;
  }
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
