// The log facility's system calls in the native build, over POSIX: paths are
// shown to the platform-free code in Windows shape ('\' separators) and turned
// back on open. The process's facility is the one over these calls, or the one a
// test puts in its place.
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "diagnostics/last_error.h"
#include "diagnostics/log_facility.h"
#include "diagnostics/text_convert.h"
#include "log_platform_switch.h"

namespace mirel {
namespace {

thread_local std::uint32_t t_last_error = 0;
std::mutex g_lock;

// Copies `path` out as the Windows calls do; a path that does not fit returns the size
// needed (report_needed, like GetCurrentDirectoryW) or comes back cut (like GetModuleFileNameW).
std::uint32_t CopyOut(const std::string& path, char16_t* buffer, std::uint32_t capacity, bool report_needed) {
  try {
    std::u16string wide = ConvertUtf8ToWide(path.data(), path.size());
    for (char16_t& c : wide) {
      if (c == u'/') c = u'\\';
    }
    const auto length = static_cast<std::uint32_t>(wide.size());
    if (length >= capacity) {
      if (report_needed) return length + 1;
      wide.copy(buffer, capacity);
      return capacity;
    }
    wide.copy(buffer, length);
    buffer[length] = u'\0';
    return length;
  } catch (...) {
    return 0;
  }
}

bool ClockSeconds(std::int64_t* out) {
  const std::time_t now = std::time(nullptr);
  if (now == static_cast<std::time_t>(-1)) return false;
  *out = static_cast<std::int64_t>(now);
  return true;
}

bool LocalTimeAt(std::int64_t seconds, std::tm* out) {
  const std::time_t at = static_cast<std::time_t>(seconds);
  return localtime_r(&at, out) != nullptr;
}

std::uint32_t ExecutablePath(char16_t* buffer, std::uint32_t capacity) {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof(path));
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof(path)) return 0;
  return CopyOut(std::string(path, static_cast<std::size_t>(length)), buffer, capacity, false);
}

std::uint32_t CurrentDirectory(char16_t* buffer, std::uint32_t capacity) {
  char path[PATH_MAX];
  if (getcwd(path, sizeof(path)) == nullptr) return 0;
  return CopyOut(path, buffer, capacity, true);
}

// A path in Windows shape back in POSIX shape.
std::string NativePath(const char16_t* path) {
  std::string narrow = ConvertWideToUtf8(path, std::char_traits<char16_t>::length(path));
  for (char& c : narrow) {
    if (c == '\\') c = '/';
  }
  return narrow;
}

LogHandle OpenAppend(const char16_t* path) {
  try {
    const int fd = open(NativePath(path).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    // fd + 1, so that no descriptor becomes the null handle.
    return fd < 0 ? nullptr : reinterpret_cast<LogHandle>(static_cast<std::intptr_t>(fd) + 1);
  } catch (...) {
    return nullptr;
  }
}

bool EndsMidLine(const char16_t* path) {
  try {
    const int fd = open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char last = '\n';
    const off_t size = lseek(fd, 0, SEEK_END);
    if (size <= 0 || pread(fd, &last, 1, size - 1) != 1) last = '\n';
    close(fd);
    return last != '\n';
  } catch (...) {
    return false;
  }
}

std::size_t AppendToFile(LogHandle file, const char* bytes, std::size_t count) {
  const int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(file) - 1);
  const ssize_t written = write(fd, bytes, count);
  return written < 0 ? 0 : static_cast<std::size_t>(written);
}

}  // namespace

extern constexpr LogPlatform kSystemLogPlatform = {&ClockSeconds, &LocalTimeAt, &ExecutablePath, &CurrentDirectory,
                                                   &OpenAppend,   &EndsMidLine, &AppendToFile,   &WriteStandardError};

namespace {
LogFacility g_default_log(kSystemLogPlatform);
std::atomic<LogFacility*> g_process_log{&g_default_log};
}  // namespace

LogFacility& ProcessLog() { return *g_process_log.load(std::memory_order_acquire); }

void SetProcessLogForTest(LogFacility* log) {
  g_process_log.store(log != nullptr ? log : &g_default_log, std::memory_order_release);
}

void LockLog() { g_lock.lock(); }
void UnlockLog() { g_lock.unlock(); }
void ReleaseLogLock() {}

namespace platform {
std::uint32_t GetLastErrorCode() { return t_last_error; }
void SetLastErrorCode(std::uint32_t code) { t_last_error = code; }
}  // namespace platform

}  // namespace mirel
