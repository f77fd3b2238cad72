#pragma once
// Where "debug.log" lives: beside the host executable, else in the current directory.
#include <atomic>
#include <cstddef>

#include "diagnostics/log_platform.h"

namespace mirel {

// Buffer size of the executable path and current directory reads.
constexpr std::size_t kLogPathReadUnits = 260;
// Room for a joined path: directory, one backslash, "debug.log", terminator.
constexpr std::size_t kLogPathUnits = kLogPathReadUnits + 1 + 9 + 1;

// The executable's path cut after its last backslash, plus "debug.log".
// Writes a terminated path to `out` (kLogPathUnits) and returns its length.
std::size_t ExecutableLogPath(const char16_t* exe, std::size_t length, char16_t* out);

// A directory joined with "debug.log" by the separator rules of the fallback.
// Writes a terminated path to `out` (kLogPathUnits) and returns its length.
std::size_t JoinLogPath(const char16_t* dir, std::size_t length, char16_t* out);

// The open log file, opening it on first use; null when it cannot be opened.
LogHandle OpenLogFile(const LogPlatform& platform);

// Process-wide and never destroyed: lines logged during process exit still find it.
struct LogFileState {
  // Published once open; read without the set-up lock.
  std::atomic<LogHandle> handle;
  // Touched only under the set-up lock.
  bool has_path;
  char16_t path[kLogPathUnits];
};

extern LogFileState g_log_file;

}  // namespace mirel
