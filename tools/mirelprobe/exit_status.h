#pragma once
// mirelprobe's exit statuses: each failure a script may want to tell apart has its own.
namespace mirelprobe {

enum ExitStatus : int {
  kExitOk = 0,
  kExitInternal = 1,       // the tool itself failed (out of memory)
  kExitUsage = 2,          // bad command line
  kExitKeywords = 3,       // the keyword file is unreadable or the DLL would ignore it
  kExitSnapshot = 4,       // a snapshot cannot be read or is not a snapshot
  kExitDll = 5,            // mirelplayer_wrapper.dll, one of its imports or exports is missing
  kExitDisagreement = 6,   // the DLL's verdict and the assessment differ
  kExitCapture = 7,        // an output file cannot be written, or exists and --force is missing
  kExitExpectDiffers = 8,  // a replayed verdict differs from the --expect file
  kExitExpectFile = 9,     // the --expect file cannot be read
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
  }
  return "internal";
}

}  // namespace mirelprobe
