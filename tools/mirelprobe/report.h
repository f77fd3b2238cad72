#pragma once
// The human report, the one-line summary and the --json report of one run.
#include <string>
#include <string_view>
#include <vector>

#include "core_interface.h"
#include "explain.h"
#include "json_util.h"
#include "machine.h"
#include "second_opinion.h"

namespace mirelprobe {

struct ReportInput {
  bool replay = false;
  std::string source;  // the DLL's path, or the snapshot file
  const Machine* machine = nullptr;
  const Explanation* explanation = nullptr;
  Verdict verdict;  // the DLL's own, or in a replay the assessment's
  std::string keywordFile;  // empty: the built-in list
  const mirel::KeywordList* keywords = nullptr;
  std::vector<Note> keywordNotes;
  // --capture: the file, and whether it was written (else why not).
  std::string captureFile;
  bool captureWritten = false;
  std::size_t captureBytes = 0;
  std::string captureError;
  const SecondOpinion* opinion = nullptr;  // the system's preference beside the keywords
};

bool Agree(const ReportInput& in);

// Every line within kReportColumns.
std::string HumanReport(const ReportInput& in);
std::string SummaryLine(const Verdict& v);
std::string JsonReport(const ReportInput& in);

// {"tool": "mirelprobe", ..., "error": {"status": 3, "kind": "keywords", "message": "..."}}
std::string JsonError(int status, const std::string& message);

// The three answers as members of the object being written (batch rows share them).
void WriteVerdictFields(JsonWriter& w, const Verdict& v);

// A text in double quotes, control characters escaped, for one-line output.
std::string Quote(const std::string& utf8);
std::string Quote(std::u16string_view text);

constexpr std::size_t kReportColumns = 100;

// Breaks every line longer than kReportColumns characters at spaces (or, in a word
// too long for a line, anywhere), continuing with a deeper indent.
std::string FitToColumns(const std::string& text);

}  // namespace mirelprobe
