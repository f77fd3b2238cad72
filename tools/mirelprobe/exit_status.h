#pragma once
// mirelprobe's exit statuses: each failure a script may want to tell apart has its own.
namespace mirelprobe {

enum ExitStatus : int {
  kExitOk = 0,
  kExitInternal = 1,       // the tool itself failed (out of memory)
  kExitUsage = 2,          // bad command line
  kExitKeywords = 3,       // the keyword file is unreadable or the DLL would ignore it
  kExitSnapshot = 4,       // the snapshot cannot be read or is not a snapshot
  kExitDll = 5,            // mirelplayer_wrapper.dll or one of its exports is missing
  kExitDisagreement = 6,   // the DLL's verdict and the assessment differ
  kExitCapture = 7,        // the capture file cannot be written
  // --check-sdk
  kExitSdkMismatch = 8,    // the SDK lacks an entry as this build imports it, or its source does not fit
  kExitSdkUnreadable = 9,  // the file cannot be read
  kExitSdkNotPe = 10,      // not a 32-bit x86 PE file
  kExitSdkPe64 = 11,       // a 64-bit PE file
  kExitSdkTruncated = 12,  // a PE file whose headers or export tables are cut off or damaged
};

}  // namespace mirelprobe
