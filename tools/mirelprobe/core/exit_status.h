#pragma once
// mirelprobe's exit statuses: each failure a script may want to tell apart has its own.
// kExitStatuses is the one list of them: the --json error's kind and the help's
// lines come from it, and the tests hold the README's table and the schema to it.
#include <cstddef>
#include <string>

namespace mirelprobe {

enum ExitStatus : int {
  kExitOk = 0,
  kExitInternal = 1,
  kExitUsage = 2,
  kExitKeywords = 3,
  kExitSnapshot = 4,
  kExitDll = 5,
  kExitDisagreement = 6,
  kExitCapture = 7,
  kExitExpectDiffers = 8,
  kExitExpectFile = 9,
  kExitSdkMismatch = 10,
  kExitSdkUnreadable = 11,
  kExitSdkNotPe = 12,
  kExitSdkPe64 = 13,
  kExitSdkTruncated = 14,
  kExitKeywordFile = 15,
  kExitRecordedDiffers = 16,
  kExitWhatIf = 17,
};

struct ExitStatusRow {
  int status;
  const char* name;  // the --json error's kind
  const char* help;  // one line of the help, after the number
};

inline constexpr ExitStatusRow kExitStatuses[] = {
    {kExitOk, "ok", "success"},
    {kExitInternal, "internal", "internal failure (out of memory)"},
    {kExitUsage, "usage", "bad usage"},
    {kExitKeywords, "keywords", "the DLL would ignore the keyword file"},
    {kExitSnapshot, "snapshot", "a snapshot cannot be read or is not a snapshot"},
    {kExitDll, "dll", "mirelplayer_wrapper.dll, one of its imports or exports is missing"},
    {kExitDisagreement, "disagreement", "the DLL's verdict and the assessment disagree"},
    {kExitCapture, "output-file", "an output file cannot be written (or exists without --force)"},
    {kExitExpectDiffers, "expect-differs", "a verdict flipped against --expect (new or removed machines: 0)"},
    {kExitExpectFile, "expect-file", "the --expect file cannot be read"},
    {kExitSdkMismatch, "sdk-mismatch", "--check-sdk: an entry missing or spelt otherwise, no room, or an SDK fault"},
    {kExitSdkUnreadable, "sdk-unreadable", "--check-sdk: the file cannot be read"},
    {kExitSdkNotPe, "sdk-not-pe", "--check-sdk: not a 32-bit x86 PE file"},
    {kExitSdkPe64, "sdk-pe64", "--check-sdk: a 64-bit PE file"},
    {kExitSdkTruncated, "sdk-truncated", "--check-sdk: headers or export tables cut off or damaged"},
    {kExitKeywordFile, "keyword-file", "the keyword file cannot be read"},
    {kExitRecordedDiffers, "recorded-differs", "a replayed report's own list does not give the verdict it recorded"},
    {kExitWhatIf, "what-if", "--keywords changes a replayed report's verdict (its own list gives it)"},
};

constexpr bool RowsInStatusOrder() {
  for (std::size_t i = 0; i < sizeof kExitStatuses / sizeof kExitStatuses[0]; ++i) {
    if (kExitStatuses[i].status != static_cast<int>(i)) return false;
  }
  return true;
}
static_assert(RowsInStatusOrder(), "a status is its row's place");

// The row of a status; an unknown one reads as internal.
const ExitStatusRow& ExitStatusOf(int status);

// The short name the --json error object carries beside the status.
inline const char* ExitStatusName(int status) { return ExitStatusOf(status).name; }

// The help's "Exit status:" lines, one per status, each ending in a line feed.
std::string ExitStatusHelp();

// The statuses a batch can end with, most important first: the one it exits
// with is the first that applied; --json lists all that did. Flips come first,
// so that an unreadable machine never hides them from a script.
constexpr int kBatchStatusOrder[] = {kExitExpectDiffers, kExitRecordedDiffers, kExitCapture, kExitSnapshot};

}  // namespace mirelprobe
