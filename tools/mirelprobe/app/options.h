#pragma once
// The command line: long options only (plus -h), in any order, each at most once
// (--replay may repeat); "--" ends the options. Arguments that are not options
// are further snapshots of --replay.
//
// Parsed by hand, not with CLI11: CLI11 cannot tell "--replay=" or "--check-sdk="
// from the bare option, nor "--json=true" from "--json"; it takes "-1" as a value
// where this line calls it an option; its positionals come back mixed with "--"
// and unknown options; and its faults stop the parse with its own wording. Each
// of these is a line this tool answers in its own words, with status 2.
#include <string>
#include <vector>

namespace mirelprobe {

struct Options {
  bool help = false;
  bool version = false;
  bool json = false;
  bool summary = false;
  bool force = false;
  bool keywordReport = false;
  bool fullPath = false;  // --full-path: a live report names the DLL by its whole path
  bool checkSdk = false;
  std::string checkSdkFile;  // empty: the MirelPlayer.dll beside the program
  std::string keywordsFile;  // empty: the built-in list (or a report's own); "-": standard input
  std::string captureFile;
  std::vector<std::string> replayFiles;  // files or folders of snapshots; "-": standard input
  std::string expectFile;
  std::string writeExpectFile;
  std::string htmlFile;  // --html: a page beside the other output
  std::string outputFile;  // --output: the report written here instead of standard output
  std::string tallyFile;                // --tally: the batch's mergeable partial result
  std::vector<std::string> mergeFiles;  // --merge: tallies to combine instead of replaying
  bool machines = false;                // --machines: every machine of each group
  std::string linesFrom;                // --lines-from NAME:LINE: how a stream's lines are named
  std::string linesName;                // of it: NAME
  unsigned long long linesFirst = 1;    // and LINE
  bool widthGiven = false;
  unsigned width = 0;  // with widthGiven: columns to wrap text at, 0 for none
};

struct ParsedOptions {
  Options options;
  std::string error;  // non-empty: bad usage, one line
};

// args excludes the program name.
ParsedOptions ParseOptions(const std::vector<std::string>& args);

// Whether the arguments ask for JSON, even when they are otherwise bad: errors
// under --json come as a JSON object too.
bool AsksForJson(const std::vector<std::string>& args);

// liveSupported: whether this build can load the DLL (Windows) or only replays.
// Every line fits 80 columns.
std::string HelpText(bool liveSupported);

}  // namespace mirelprobe
