// The log facility's Windows calls, and the process's facility over them.
#include <windows.h>

#include <time.h>

#include "diagnostics/last_error.h"
#include "diagnostics/log_facility.h"

namespace mirel {
namespace {

// Also held around each write: an append-only handle keeps concurrent lines whole
// on Windows, but Wine's emulation (find the end, then write there) lets threads
// of one process overwrite each other. A critical section rather than an SRW lock:
// Wine wakes waiters on every SRW release, which costs more than the lock itself.
// Made on first use, given back when FreeLibrary unloads the module.
CRITICAL_SECTION g_lock;
INIT_ONCE g_lock_made = INIT_ONCE_STATIC_INIT;

BOOL CALLBACK MakeLock(PINIT_ONCE, PVOID, PVOID*) {
  // No debug record: the process's list of them would point into an unloaded module.
  InitializeCriticalSectionEx(&g_lock, 0, CRITICAL_SECTION_NO_DEBUG_INFO);
  return TRUE;
}

wchar_t* Wide(char16_t* text) { return reinterpret_cast<wchar_t*>(text); }
const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

// The clock _time64 reads too, without the time-zone lookup it makes on every
// call: 100 ns ticks since 1601, whole seconds since 1970 cut off the same way.
bool ClockSeconds(std::int64_t* out) {
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  const std::uint64_t ticks = (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  *out = static_cast<std::int64_t>(ticks / 10000000) - 11644473600;
  return true;
}

bool LocalTimeAt(std::int64_t seconds, std::tm* out) {
  const __time64_t at = seconds;
  return _localtime64_s(out, &at) == 0;
}

std::uint32_t ExecutablePath(char16_t* buffer, std::uint32_t capacity) {
  return ::GetModuleFileNameW(nullptr, Wide(buffer), capacity);
}

std::uint32_t CurrentDirectory(char16_t* buffer, std::uint32_t capacity) {
  return ::GetCurrentDirectoryW(capacity, Wide(buffer));
}

LogHandle OpenAppend(const char16_t* path) {
  HANDLE file = ::CreateFileW(Wide(path), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

// A handle of its own: the one kept for the lines may only append.
bool EndsMidLine(const char16_t* path) {
  HANDLE file = ::CreateFileW(Wide(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  char last = '\n';
  DWORD read = 0;
  if (::GetFileSizeEx(file, &size) && size.QuadPart > 0) {
    LARGE_INTEGER at{};
    at.QuadPart = size.QuadPart - 1;
    if (::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ::ReadFile(file, &last, 1, &read, nullptr) && read != 1) {
      last = '\n';
    }
  }
  ::CloseHandle(file);
  return last != '\n';
}

std::size_t AppendToFile(LogHandle file, const char* bytes, std::size_t count) {
  DWORD written = 0;
  ::WriteFile(file, bytes, static_cast<DWORD>(count), &written, nullptr);
  return written;
}

}  // namespace

// Linked by name, with no declaration here: tests build facilities of their own
// over the real calls. The process's facility is the only user in the module.
extern constexpr LogPlatform kSystemLogPlatform = {&ClockSeconds, &LocalTimeAt, &ExecutablePath, &CurrentDirectory,
                                                   &OpenAppend,   &EndsMidLine, &AppendToFile,   &WriteStandardError};

namespace {
LogFacility g_process_log(kSystemLogPlatform);
}  // namespace

LogFacility& ProcessLog() { return g_process_log; }

void LockLog() {
  InitOnceExecuteOnce(&g_lock_made, &MakeLock, nullptr, nullptr);
  EnterCriticalSection(&g_lock);
}
void UnlockLog() { LeaveCriticalSection(&g_lock); }

void ReleaseLogLock() {
  BOOL pending = FALSE;
  if (InitOnceBeginInitialize(&g_lock_made, INIT_ONCE_CHECK_ONLY, &pending, nullptr) && !pending) {
    DeleteCriticalSection(&g_lock);
  }
}

namespace platform {
std::uint32_t GetLastErrorCode() { return ::GetLastError(); }
void SetLastErrorCode(std::uint32_t code) { ::SetLastError(code); }
}  // namespace platform

}  // namespace mirel
