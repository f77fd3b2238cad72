#pragma once
// The platform seam: the DLL's verdict and a live enumeration on Windows; natively
// there is neither, and only replays run.
#include <string>
#include <vector>

#include "explain.h"
#include "machine.h"

namespace mirelprobe {

struct LiveRun {
  bool ok = false;
  std::string error;    // when !ok: the DLL or an export is missing
  std::string dllPath;  // UTF-8
  Verdict verdict;      // the DLL's own
  Machine machine;      // this tool's enumeration of the same adapters
};

bool LiveSupported();

// keywordText: passed to UpdateUnsupportVGA before the probe; null for none.
LiveRun RunLive(const std::string* keywordText);

// The command line as UTF-8, without the program name.
std::vector<std::string> CommandLineArgs(int argc, char** argv);

// Output goes out byte for byte (UTF-8, "\n" line ends) on every platform.
void PrepareOutput();

// The width of the terminal or console standard output (or standard error) goes
// to (80 when it does not say), or 0 when it is no terminal: text is wrapped to it.
unsigned TerminalWidth(bool standardError = false);

}  // namespace mirelprobe
