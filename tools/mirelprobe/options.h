#pragma once
// The command line: long options only (plus -h), each at most once.
#include <string>
#include <vector>

namespace mirelprobe {

struct Options {
  bool help = false;
  bool version = false;
  bool json = false;
  std::string keywordsFile;  // empty: the built-in list
  std::string captureFile;
  std::string replayFile;
};

struct ParsedOptions {
  Options options;
  std::string error;  // non-empty: bad usage, one line
};

// args excludes the program name.
ParsedOptions ParseOptions(const std::vector<std::string>& args);

// liveSupported: whether this build can load the DLL (Windows) or only replays.
std::string HelpText(bool liveSupported);

}  // namespace mirelprobe
