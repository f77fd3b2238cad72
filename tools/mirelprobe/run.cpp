/*
 * Carries out one command line: checks the options, takes the keyword list and the machine, has
 * the verdict explained, and fills in the report and the exit status. The machine comes from a
 * snapshot file or from a live probe handed in as a function, so a build without one can still
 * replay. Keywords are settled before the machine, because the live probe needs their text. Output
 * and errors are collected in two strings for the caller to print, and no exception leaves the
 * entry points.
 */
#include "run.h"

#include "check_sdk.h"
#include "exit_status.h"
#include "keyword_check.h"
#include "live.h"
#include "options.h"
#include "report.h"
#include "snapshot.h"
#include "text_file.h"

#ifndef MIRELPROBE_VERSION
#define MIRELPROBE_VERSION "0"
#endif

namespace mirelprobe {

namespace {

// Far beyond any real list (10,000 keywords are about 200 KB), small enough to hold.
constexpr std::size_t kMaxKeywordBytes = 16u << 20;

std::string Line(const std::string& text) { return "mirelprobe: " + text + "\n"; }

int RunChecked(const std::vector<std::string>& args, LiveProbe live, std::string& out, std::string& err) {
  // Recognised only as the first argument; everything after it goes to that check and bypasses the
  // ordinary options.
  if (!args.empty() && args[0] == "--check-sdk") {
    return RunCheckSdk(std::vector<std::string>(args.begin() + 1, args.end()), out, err);
  }
  const ParsedOptions parsed = ParseOptions(args);
  const Options& o = parsed.options;
  if (!parsed.error.empty()) {
    err = Line(parsed.error + " (try --help)");
    return kExitUsage;
  }
  if (o.help) {
    out = HelpText(live != nullptr);
    return kExitOk;
  }
  if (o.version) {
    out = "mirelprobe " MIRELPROBE_VERSION "\n";
    return kExitOk;
  }
  // A null probe leaves replay as the only source of a machine. Capture is tested first, so its
  // message wins when both apply.
  if (!live) {
    if (!o.captureFile.empty()) {
      err = Line("--capture needs the Windows build, which enumerates adapters (try --help)");
      return kExitUsage;
    }
    if (o.replayFile.empty()) {
      err = Line("this build has no DLL to load: it supports --replay FILE only (try --help)");
      return kExitUsage;
    }
  }

  ReportInput report;
  // Stays in use when no keyword file is named; otherwise the checked file's entries replace it as
  // a whole.
  mirel::KeywordList keywords = mirel::UnsupportedVgaList().Snapshot();
  std::string keywordText;
  if (!o.keywordsFile.empty()) {
    const FileRead file = ReadFileLimited(o.keywordsFile, kMaxKeywordBytes);
    if (!file.ok) {
      err = Line(o.keywordsFile + ": " + file.error);
      return kExitKeywords;
    }
    KeywordCheck check = CheckKeywordText(file.bytes);
    if (!check.usable) {
      err = Line(o.keywordsFile + ": UpdateUnsupportVGA would ignore this text: " + check.reason);
      return kExitKeywords;
    }
    keywords = std::move(check.entries);
    // The probe gets the text up to its first NUL. Without one, find gives npos and substr keeps
    // everything.
    keywordText = file.bytes.substr(0, file.bytes.find('\0'));
    report.keywordFile = o.keywordsFile;
    report.keywordNotes = std::move(check.notes);
  }

  Machine machine;
  if (!o.replayFile.empty()) {
    const FileRead file = ReadFileLimited(o.replayFile, kMaxSnapshotBytes);
    if (!file.ok) {
      err = Line(o.replayFile + ": " + file.error);
      return kExitSnapshot;
    }
    SnapshotRead snap = ParseSnapshot(file.bytes);
    if (!snap.ok) {
      err = Line(o.replayFile + ": " + snap.error);
      return kExitSnapshot;
    }
    machine = std::move(snap.machine);
    report.replay = true;
    report.source = o.replayFile;
  } else {
    // nullptr says that no keyword file was named, which differs from passing a text.
    LiveRun dll = live(o.keywordsFile.empty() ? nullptr : &keywordText);
    if (!dll.ok) {
      err = Line(dll.error);
      return kExitDll;
    }
    machine = std::move(dll.machine);
    report.source = dll.dllPath;
    report.verdict = dll.verdict;
  }

  const Explanation explanation = Explain(machine, keywords);
  // A replay has no DLL verdict to compare, so the assessment's own is reported.
  if (report.replay) report.verdict = explanation.verdict;
  // The report borrows these locals, so it must not outlive this call.
  report.machine = &machine;
  report.explanation = &explanation;
  report.keywords = &keywords;
  // The report is built before the capture is written, so a failed capture still leaves it in out.
  out = o.json ? JsonReport(report) : HumanReport(report);

  int status = kExitOk;
  if (!o.captureFile.empty()) {
    const std::string problem = WriteWholeFile(o.captureFile, WriteSnapshot(machine));
    if (!problem.empty()) {
      err += Line(o.captureFile + ": " + problem);
      status = kExitCapture;
    }
  }
  // Disagreement overrides a failed capture in the exit status, but err keeps both lines.
  if (!Agree(report)) {
    err += Line("the DLL's verdict and the assessment disagree");
    status = kExitDisagreement;
  }
  return status;
}

}  // namespace

// The probe is passed on only where it is supported; nullptr selects the replay-only behaviour.
int Run(const std::vector<std::string>& args, std::string& out, std::string& err) noexcept {
  return RunWith(args, LiveSupported() ? RunLive : nullptr, out, err);
}

int RunWith(const std::vector<std::string>& args, LiveProbe live, std::string& out, std::string& err) noexcept {
  try {
    return RunChecked(args, live, out, err);
  } catch (...) {
  }
  // Building a message may itself run out of memory: then main prints a fixed one.
  out.clear();
  err.clear();
  // This text needs memory too. If that fails, err stays empty; an exception escaping a noexcept
  // function would end the program.
  try {
    err = Line("out of memory");
  } catch (...) {
  }
  return kExitInternal;
}

}  // namespace mirelprobe
