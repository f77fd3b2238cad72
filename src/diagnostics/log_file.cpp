/*
 * Opens the process's log file on first use and hands the same handle to later callers.
 * OpenLogFile reads the shared handle without a lock; while it is null, the caller takes the
 * set-up lock, looks again and tries the executable's folder, then the current directory. The path
 * built last stays in the shared state, so a call after a failure starts from it.
 */
#include "diagnostics/log_file.h"

#include <atomic>

namespace mirel {
namespace {

constexpr char16_t kLogName[] = u"debug.log";
constexpr std::size_t kLogNameUnits = sizeof(kLogName) / sizeof(kLogName[0]) - 1;

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool HasDrive(const char16_t* text, std::size_t length) {
  return length >= 2 && text[1] == u':' &&
         ((text[0] >= u'A' && text[0] <= u'Z') || (text[0] >= u'a' && text[0] <= u'z'));
}

std::size_t AppendLogName(char16_t* out, std::size_t length) {
  for (std::size_t i = 0; i < kLogNameUnits; ++i) out[length + i] = kLogName[i];
  length += kLogNameUnits;
  out[length] = u'\0';
  return length;
}

class SetupLock {
 public:
  SetupLock() { LockLogFileSetup(); }
  ~SetupLock() { UnlockLogFileSetup(); }
  SetupLock(const SetupLock&) = delete;
  SetupLock& operator=(const SetupLock&) = delete;
};

// Caller holds the set-up lock and has seen no open handle.
LogHandle OpenUnderLock(const LogPlatform& platform) {
  LogFileState& state = g_log_file;
  if (!state.has_path) {
    char16_t exe[kLogPathReadUnits];
    const std::uint32_t length = platform.executable_path(exe, kLogPathReadUnits);
    // A failed or cut read would name some other folder; leave it to the fallback.
    if (length != 0 && length < kLogPathReadUnits) {
      ExecutableLogPath(exe, length, state.path);
      state.has_path = true;
    }
  }
  // Also reached with a path kept from an earlier failed call; if that fails again, the current
  // directory is read anew.
  if (state.has_path) {
    if (LogHandle file = platform.open_append(state.path)) return file;
  }

  char16_t dir[kLogPathReadUnits];
  const std::uint32_t length = platform.current_directory(dir, kLogPathReadUnits);
  if (length == 0 || length > kLogPathReadUnits) return nullptr;
  JoinLogPath(dir, length, state.path);
  state.has_path = true;
  return platform.open_append(state.path);
}

}  // namespace

LogFileState g_log_file{};

std::size_t ExecutableLogPath(const char16_t* exe, std::size_t length, char16_t* out) {
  // For C:\app\host.exe, 15 units, keep stops at 7 and the result is C:\app\debug.log, 16 units.
  std::size_t keep = length;
  while (keep > 0 && exe[keep - 1] != u'\\') --keep;
  if (keep == 0) keep = length;  // no backslash: the whole path stays
  for (std::size_t i = 0; i < keep; ++i) out[i] = exe[i];
  return AppendLogName(out, keep);
}

std::size_t JoinLogPath(const char16_t* dir, std::size_t length, char16_t* out) {
  const std::size_t start = HasDrive(dir, length) ? 2 : 0;
  std::size_t end = length;
  while (end > start && IsSeparator(dir[end - 1])) --end;
  if (end == start) {
    // Nothing but separators after the drive: two stay as they are, any other run becomes one.
    const std::size_t run = length - start;
    end = start + (run == 2 ? 2 : (run > 0 ? 1 : 0));
  }
  for (std::size_t i = 0; i < end; ++i) out[i] = dir[i];
  // A bare C: gives C:debug.log, relative to that drive's current directory; a backslash would
  // name its root instead.
  if (end > 0 && !IsSeparator(out[end - 1]) && !(end == 2 && start == 2)) out[end++] = u'\\';
  return AppendLogName(out, end);
}

LogHandle OpenLogFile(const LogPlatform& platform) {
  if (LogHandle file = g_log_file.handle.load(std::memory_order_acquire)) return file;
  SetupLock lock;
  // Another thread may have opened the file while this one waited; without this second look it
  // would be opened twice.
  LogHandle file = g_log_file.handle.load(std::memory_order_relaxed);
  if (file == nullptr) {
    file = OpenUnderLock(platform);
    // A failure stores nothing, so the next call tries again.
    if (file != nullptr) g_log_file.handle.store(file, std::memory_order_release);
  }
  return file;
}

}  // namespace mirel
