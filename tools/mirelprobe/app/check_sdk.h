#pragma once
// mirelprobe --check-sdk [FILE]: does a MirelPlayer.dll export the six entries
// mirelplayer_wrapper.dll imports, under which spellings, and (where the DLL can
// be loaded) how much of the room the wrapper reserves for a QRTUrlSource the
// SDK's own code touches, with URLs up to and past the room, at the alignment the
// wrapper gives it.
#include <cstddef>
#include <string>
#include <vector>

namespace mirelprobe {

// file: empty for the DLL beside this program. Returns the exit status; a file
// that cannot be checked gives one line in err and nothing in out. json: the
// result as one JSON object.
int RunCheckSdk(const std::string& file, bool json, std::string& out, std::string& err);

// The platform seam (check_sdk_win.cpp, check_sdk_native.cpp).
// The MirelPlayer.dll beside this program (UTF-8).
std::string SdkBesideProgram();

// One run of the source's constructor, setUrl and destructor.
struct SourceRun {
  std::size_t urlBytes = 0;  // the URL's length
  std::size_t touched = 0;   // the highest byte written from the source's start, plus one
  bool before = false;       // a byte before the source's start was written
  bool faulted = false;      // the SDK's code ended in an exception
  unsigned long code = 0;    // its code
};

struct SourceUse {
  bool measured = false;
  std::string problem;        // when not measured on a platform that can: why
  std::size_t bytes = 0;      // the most any run touched
  std::size_t alignment = 0;  // the alignment of the source's address in every run, and no more
  std::vector<SourceRun> runs;
};

// Loads the DLL and runs the source's constructor, setUrl and destructor, by
// these names, over memory filled with a pattern, once for each URL length, with
// the source at an address aligned to `alignment` and to no more; compares
// afterwards, up to `room` bytes and more past it. Stops at a run whose SDK code
// ends in an exception.
SourceUse MeasureUrlSource(const std::string& dllPath, const std::string& constructor, const std::string& setUrl,
                           const std::string& destructor, const std::vector<std::size_t>& urlBytes,
                           std::size_t room, std::size_t alignment);

}  // namespace mirelprobe
