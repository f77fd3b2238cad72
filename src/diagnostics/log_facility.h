#pragma once
// Where log lines go: the facility keeps "debug.log" (beside the host executable,
// else in the current directory) and the local time of the last stamped second,
// over a table of the system calls it makes. The process's facility and the real
// calls come from one file per platform.
#include <cstddef>
#include <cstdint>
#include <ctime>

#include "diagnostics/severity.h"

namespace mirel {

// An open log file; null means not open.
using LogHandle = void*;

// None of these may throw.
struct LogPlatform {
  // Whole seconds since 1970-01-01 UTC now; false when the clock cannot be read.
  bool (*clock_seconds)(std::int64_t* out);
  // The local calendar time of such a second; false when the conversion fails.
  bool (*local_time_at)(std::int64_t seconds, std::tm* out);
  // Like GetModuleFileNameW(NULL, ...): units written without the terminator,
  // 0 on failure, `capacity` when the path did not fit and came back cut.
  std::uint32_t (*executable_path)(char16_t* buffer, std::uint32_t capacity);
  // Like GetCurrentDirectoryW: units written, 0 on failure, or the size needed
  // (terminator included) when it does not fit.
  std::uint32_t (*current_directory)(char16_t* buffer, std::uint32_t capacity);
  // Opens (creating if missing, never truncating) for appending; null on failure.
  LogHandle (*open_append)(const char16_t* path);
  // Whether the file at `path` holds bytes and its last one is not a line feed;
  // false when it cannot be read.
  bool (*ends_mid_line)(const char16_t* path);
  // One write call; returns how many bytes went out (0 when it failed).
  std::size_t (*write_file)(LogHandle file, const char* bytes, std::size_t count);
  // One fwrite of the whole line to stderr, then fflush.
  void (*write_stderr)(const char* bytes, std::size_t count);
};

// Buffer size of the executable path and current directory reads.
constexpr std::size_t kLogPathReadUnits = 260;
// A time stamp at its widest, every field of the time the lowest int: 73 bytes.
constexpr std::size_t kLogStampBytes = 80;

// Decimal, padded on the left with '0' to `width` like a stream field; returns the
// end of what it wrote (at most 20 bytes).
char* PutDecimal(char* out, long long value, int width);

// Its state is touched only under the log lock. Nothing in it needs destroying,
// so lines logged while the process exits still find it.
class LogFacility {
 public:
  explicit constexpr LogFacility(const LogPlatform& platform) : platform_(platform) {}
  LogFacility(const LogFacility&) = delete;
  LogFacility& operator=(const LogFacility&) = delete;

  // Writes the time stamp of now, "[Y/MM/DD hh:mm:ss:", to `out` (room for
  // kLogStampBytes) and returns its length. The local time is converted and the
  // stamp written only for a second unlike the last one; the zero time stands in
  // when the clock or the conversion fails.
  std::size_t Stamp(char* out);
  // A whole line to standard error (ERROR and above) and to the file, opened on
  // first use; one write to each.
  void Emit(Severity severity, const char* bytes, std::size_t count);

 private:
  LogHandle OpenFile();
  LogHandle Opened();
  void Write(LogHandle file, const char* bytes, std::size_t count);

  const LogPlatform& platform_;
  LogHandle file_ = nullptr;
  bool has_path_ = false;
  // The file ends inside a line: a write came out short, or it was found so.
  bool mid_line_ = false;
  // A directory, one backslash, "debug.log" and the terminator.
  char16_t path_[kLogPathReadUnits + 1 + 9 + 1] = {};
  bool has_stamp_ = false;
  std::int64_t stamp_seconds_ = 0;
  std::size_t stamp_length_ = 0;
  char stamp_[kLogStampBytes] = {};
};

// The facility log statements write to, over the system's calls; one per platform.
LogFacility& ProcessLog();

// Keeps the facilities' state to one thread at a time, and each write to a file
// whole. ReleaseLogLock gives back what the lock holds, once no line can be
// written any more (the module unloading).
void LockLog();
void UnlockLog();
void ReleaseLogLock();

// The C run-time's standard error, as every platform writes it.
void WriteStandardError(const char* bytes, std::size_t count);

}  // namespace mirel
