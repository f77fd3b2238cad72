#pragma once
// The command line: long options only (plus -h), each at most once; "--" ends
// the options. Arguments that are not options are further snapshots of --replay.
#include <string>
#include <vector>

namespace mirelprobe {

struct Options {
  bool help = false;
  bool version = false;
  bool json = false;
  bool summary = false;
  bool force = false;
  std::string keywordsFile;  // empty: the built-in list; "-": standard input
  std::string captureFile;
  std::vector<std::string> replayFiles;  // files or folders of snapshots
  std::string expectFile;
  std::string writeExpectFile;
  std::string htmlFile;  // --html: a page beside the other output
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
