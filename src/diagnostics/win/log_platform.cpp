// The log facility's Windows calls.
#include <windows.h>

#include <time.h>

#include "diagnostics/log_platform.h"

namespace mirel {
namespace {

SRWLOCK g_setup = SRWLOCK_INIT;
// An append-only handle keeps concurrent lines whole on Windows, but Wine's emulation
// (find the end, then write there) lets threads of one process overwrite each other,
// so each write holds this lock. A critical section rather than an SRW lock: Wine
// wakes waiters on every SRW release, which costs a line more than the lock itself.
// It is made with the first handle, under the set-up lock and before the handle is
// published, so every write finds it made.
CRITICAL_SECTION g_append;
bool g_append_made = false;

wchar_t* Wide(char16_t* text) { return reinterpret_cast<wchar_t*>(text); }
const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

}  // namespace

void LockLogFileSetup() { AcquireSRWLockExclusive(&g_setup); }
void UnlockLogFileSetup() { ReleaseSRWLockExclusive(&g_setup); }

namespace platform {

std::uint32_t GetLastErrorCode() { return ::GetLastError(); }
void SetLastErrorCode(std::uint32_t code) { ::SetLastError(code); }

// The clock _time64 reads too, without the time-zone lookup it makes on every
// call: 100 ns ticks since 1601, whole seconds since 1970 cut off the same way.
bool ClockSeconds(std::int64_t* out) {
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  *out = SecondsSince1970((static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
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
  if (!g_append_made) {
    // No debug record: the process's list of them would point into an unloaded module.
    InitializeCriticalSectionEx(&g_append, 0, CRITICAL_SECTION_NO_DEBUG_INFO);
    g_append_made = true;
  }
  HANDLE file = ::CreateFileW(Wide(path), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

void AppendToFile(LogHandle file, const char* bytes, std::size_t count) {
  DWORD written = 0;
  EnterCriticalSection(&g_append);
  ::WriteFile(file, bytes, static_cast<DWORD>(count), &written, nullptr);
  LeaveCriticalSection(&g_append);
}

void ReleaseAppendLock() {
  if (!g_append_made) return;
  DeleteCriticalSection(&g_append);
  g_append_made = false;
}

}  // namespace platform
}  // namespace mirel
