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
#include "snapshot.h"
#include "text_format.h"

namespace mirelprobe {

struct ReportInput {
  bool replay = false;
  std::string source;  // the DLL's path, or the snapshot file
  const Machine* machine = nullptr;
  const Explanation* explanation = nullptr;
  Verdict verdict;  // the DLL's own, or in a replay the assessment's
  const Recorded* recorded = nullptr;  // a replayed report's own verdict and list, when it is one
  std::string keywordSource = "built-in";  // or "file" (--keywords), "report" (the list a report recorded)
  std::string keywordFile;                 // the --keywords file, or the report
  const mirel::KeywordList* keywords = nullptr;
  std::vector<Note> keywordNotes;  // warnings about the list: in the --json notes, else on standard error
  // --capture: the file, and whether it was written (else why not).
  std::string captureFile;
  bool captureWritten = false;
  std::size_t captureBytes = 0;
  std::string captureError;
  const SecondOpinion* opinion = nullptr;  // the system's preference beside the keywords
  unsigned width = 0;  // of the human report; 0: no wrapping
};

bool Agree(const ReportInput& in);
// A replayed report that recorded a verdict other than the replayed one.
bool RecordedDiffers(const ReportInput& in);

// Every line within in.width.
std::string HumanReport(const ReportInput& in);
std::string SummaryLine(const Verdict& v);
std::string JsonReport(const ReportInput& in);

// {"tool": "mirelprobe", ..., "error": {"status": 3, "kind": "keywords", "message": "..."}}
std::string JsonError(int status, const std::string& message);

// The three answers as members of the object being written (batch rows share them).
void WriteVerdictFields(JsonWriter& w, const Verdict& v);

// The "reasons" member: each answer's reason, and the factory's.
void WriteReasons(JsonWriter& w, const Explanation& e);

}  // namespace mirelprobe
