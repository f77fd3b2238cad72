#pragma once
// The system calls the log facility makes, behind one table so that the
// platform-free logic (prefix, open and fallback) runs natively against fakes.
#include <cstddef>
#include <cstdint>
#include <ctime>

namespace mirel {

// An open log file; null means not open.
using LogHandle = void*;

// None of these may throw.
struct LogPlatform {
  std::uint32_t (*get_last_error)();
  void (*set_last_error)(std::uint32_t code);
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
  // One write call; the result is not looked at.
  void (*write_file)(LogHandle file, const char* bytes, std::size_t count);
  // One fwrite of the whole line to stderr, then fflush.
  void (*write_stderr)(const char* bytes, std::size_t count);
};

// Whole seconds since 1970-01-01 UTC of a FILETIME's 100 ns ticks since 1601, cut
// toward the past, for every count below 2^63 (as every clock reading is). A
// 64-bit division is a library call on a 32-bit target: 10^7 is 2^7 * 78125, and
// dividing by 78125 fifteen bits at a time keeps every step in 32 bits.
constexpr std::int64_t SecondsSince1970(std::uint64_t ticks) noexcept {
  constexpr std::uint32_t kOddPart = 78125;
  const std::uint64_t shifted = ticks >> 7;  // 57 bits at most
  std::uint64_t quotient = 0;
  std::uint32_t rest = 0;
  for (int shift = 60; shift >= 0; shift -= 15) {
    const std::uint32_t part = (rest << 15) | static_cast<std::uint32_t>((shifted >> shift) & 0x7FFF);
    quotient = (quotient << 15) | (part / kOddPart);
    rest = part % kOddPart;
  }
  return static_cast<std::int64_t>(quotient) - 11644473600;
}

// The real calls of this build.
const LogPlatform& DefaultLogPlatform();
// The table log lines use: the default one (log_platform_current.cpp), unless a
// program links a replacement of its own object before mirel_core.
const LogPlatform& CurrentLogPlatform();

// Keeps the one-time set-up of the log file to one thread at a time.
void LockLogFileSetup();
void UnlockLogFileSetup();

// The system's calls, one file per platform.
namespace platform {
std::uint32_t GetLastErrorCode();
void SetLastErrorCode(std::uint32_t code);
bool ClockSeconds(std::int64_t* out);
bool LocalTimeAt(std::int64_t seconds, std::tm* out);
std::uint32_t ExecutablePath(char16_t* buffer, std::uint32_t capacity);
std::uint32_t CurrentDirectory(char16_t* buffer, std::uint32_t capacity);
LogHandle OpenAppend(const char16_t* path);
void AppendToFile(LogHandle file, const char* bytes, std::size_t count);
// Frees what the writes made; only when no line can be written any more (the
// module unloading).
void ReleaseAppendLock();
}  // namespace platform

}  // namespace mirel
