/*
 * Answers for a build without a DLL: RunLive just returns an error, and arguments pass through
 * unchanged.
 */
#include "live.h"

namespace mirelprobe {

bool LiveSupported() { return false; }

LiveRun RunLive(const std::string*) {
  LiveRun run;
  run.error = "this build has no DLL to load";
  return run;
}

// With argc 0 there is no program name to skip, and the range is empty.
std::vector<std::string> CommandLineArgs(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void PrepareOutput() {}

}  // namespace mirelprobe
