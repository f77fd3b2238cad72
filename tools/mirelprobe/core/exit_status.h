#pragma once
// mirelprobe's exit statuses: each failure a script may want to tell apart has its own.
namespace mirelprobe {

enum ExitStatus : int {
  kExitOk = 0,
  kExitInternal = 1,       // the tool itself failed (out of memory)
  kExitUsage = 2,          // bad command line
  kExitKeywords = 3,       // the DLL would ignore the keyword file
  kExitSnapshot = 4,       // a snapshot cannot be read or is not a snapshot
  kExitDll = 5,            // mirelplayer_wrapper.dll, one of its imports or exports is missing
  kExitDisagreement = 6,   // the DLL's verdict and the assessment differ
  kExitCapture = 7,        // an output file cannot be written, or exists and --force is missing
  kExitExpectDiffers = 8,  // a replayed verdict differs from the --expect file
  kExitExpectFile = 9,     // the --expect file cannot be read
  // --check-sdk
  kExitSdkMismatch = 10,   // the SDK lacks an entry as this build imports it, or its source does not fit
  kExitSdkUnreadable = 11, // the file cannot be read
  kExitSdkNotPe = 12,      // not a 32-bit x86 PE file
  kExitSdkPe64 = 13,       // a 64-bit PE file
  kExitSdkTruncated = 14,  // a PE file whose headers or export tables are cut off or damaged
  kExitKeywordFile = 15,   // the keyword file cannot be read
  kExitRecordedDiffers = 16,  // a replayed report's verdict differs from the one it recorded
};

// The short name the --json error object carries beside the status.
inline const char* ExitStatusName(int status) {
  switch (status) {
    case kExitOk: return "ok";
    case kExitInternal: return "internal";
    case kExitUsage: return "usage";
    case kExitKeywords: return "keywords";
    case kExitSnapshot: return "snapshot";
    case kExitDll: return "dll";
    case kExitDisagreement: return "disagreement";
    case kExitCapture: return "output-file";
    case kExitExpectDiffers: return "expect-differs";
    case kExitExpectFile: return "expect-file";
    case kExitSdkMismatch: return "sdk-mismatch";
    case kExitSdkUnreadable: return "sdk-unreadable";
    case kExitSdkNotPe: return "sdk-not-pe";
    case kExitSdkPe64: return "sdk-pe64";
    case kExitSdkTruncated: return "sdk-truncated";
    case kExitKeywordFile: return "keyword-file";
    case kExitRecordedDiffers: return "recorded-differs";
  }
  return "internal";
}

}  // namespace mirelprobe
