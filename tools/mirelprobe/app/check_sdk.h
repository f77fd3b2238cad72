#pragma once
// mirelprobe --check-sdk [FILE]: does a MirelPlayer.dll export the six entries
// mirelplayer_wrapper.dll imports, under which spellings, and (where the DLL can
// be loaded) how much of the room the wrapper reserves for a QRTUrlSource the
// SDK's own code touches.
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

struct SourceUse {
  bool measured = false;
  std::string problem;     // when not measured on a platform that can: why
  std::size_t bytes = 0;   // the highest byte touched, plus one
};

// Loads the DLL and runs the source's constructor, setUrl and destructor, by
// these names, over memory filled with a pattern; compares afterwards.
SourceUse MeasureUrlSource(const std::string& dllPath, const std::string& constructor, const std::string& setUrl,
                           const std::string& destructor);

}  // namespace mirelprobe
