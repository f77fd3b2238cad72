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
#include "what_if.h"
#include "text_format.h"

namespace mirelprobe {

struct ReportInput {
  bool replay = false;
  std::string source;  // the DLL's path, or the snapshot file
  const Machine* machine = nullptr;
  const Explanation* explanation = nullptr;
  Verdict verdict;  // the DLL's own, or in a replay the assessment's
  const Recorded* recorded = nullptr;  // a replayed report's own verdict and list, when it is one
  // A replayed report assessed with another list: its explanation under the list
  // it recorded (null: the list in use is that one, or it recorded none).
  const Explanation* ownList = nullptr;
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
// A replayed report with a recorded verdict.
bool HasRecordedVerdict(const ReportInput& in);
// Of such a report: whether the name alone differs (written or not, or the text).
bool RecordedNameDiffers(const ReportInput& in);
// Of a replayed report with a recorded verdict: whether its own list gives it,
// and whether the list in use does.
ReplayOutcome OutcomeOf(const ReportInput& in);
// The report's "what-if: ...", "RECORDED VERDICT DIFFERS: ..." or "the same ...",
// for --summary and the page.
std::string OutcomeText(const ReportInput& in);
// With another list than the report's (in.ownList): the keywords the two do not
// share and, in a what-if, which of them decide; one "  ..." line each.
std::string ListChangeLines(const ReportInput& in);

// Every line within in.width.
std::string HumanReport(const ReportInput& in);
std::string SummaryLine(const Verdict& v);
std::string JsonReport(const ReportInput& in);

// {"tool": "mirelprobe", ..., "error": {"status": 3, "kind": "keywords", "message": "..."}}
std::string JsonError(int status, const std::string& message);


// The "reasons" member: each answer's reason, and the factory's.
void WriteReasons(JsonWriter& w, const Explanation& e);

}  // namespace mirelprobe
