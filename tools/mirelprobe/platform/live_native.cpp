/*
 * Stands in for live probing where there is no DLL: a live run returns an error, and only the
 * arguments and the terminal's width are really looked up.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include "live.h"

namespace mirelprobe {

bool LiveSupported() { return false; }

LiveRun RunLive(const std::string*) {
  LiveRun run;
  run.error = "this build has no DLL to load";
  return run;
}

std::vector<std::string> CommandLineArgs(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void PrepareOutput() {}

unsigned TerminalWidth(bool standardError) {
  const int fd = standardError ? STDERR_FILENO : STDOUT_FILENO;
  if (!isatty(fd)) return 0;
  winsize size{};
  // Fewer than 40 columns, 0 included, counts as unknown: 80.
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col >= 40) return size.ws_col;
  return 80;
}

}  // namespace mirelprobe
