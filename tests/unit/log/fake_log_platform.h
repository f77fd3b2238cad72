#pragma once
// A scripted stand-in for the log facility's system calls: files are strings
// keyed by path, and every call scribbles on the last-error code as Windows may.
// While it lives, log statements write to a facility of its own over these calls.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "diagnostics/last_error.h"
#include "diagnostics/log_facility.h"
#include "log_platform_switch.h"

namespace mirel_test {

constexpr std::uint32_t kScribbledError = 0xDEAD;
// Tells a scripted path read to fail.
constexpr std::uint32_t kReadFails = 0xFFFFFFFF;

class FakeLogSystem {
 public:
  FakeLogSystem() {
    time.tm_year = 2024 - 1900;
    time.tm_mon = 2;
    time.tm_mday = 2;
    time.tm_hour = 4;
    time.tm_min = 5;
    time.tm_sec = 6;
    current_ = this;
    mirel::SetProcessLogForTest(&log_);
  }
  ~FakeLogSystem() {
    mirel::SetProcessLogForTest(nullptr);
    current_ = nullptr;
  }
  FakeLogSystem(const FakeLogSystem&) = delete;
  FakeLogSystem& operator=(const FakeLogSystem&) = delete;

  // Script (set before logging). The clock reads `seconds` (or this thread's
  // thread_seconds, when set); their local time is `time`, or with derive_time one
  // made from the second itself, so that a stamp shows which second it is of.
  std::int64_t seconds = 1709352306;
  std::tm time{};
  bool derive_time = false;
  bool clock_fails = false;
  bool conversion_fails = false;
  static thread_local std::optional<std::int64_t> thread_seconds;
  std::u16string exe = u"C:\\Host\\app.exe";
  std::uint32_t exe_result = 0;  // 0: the length of `exe`; kReadFails: 0 written
  std::u16string cwd = u"D:\\Work";
  std::uint32_t cwd_result = 0;  // 0: the length of `cwd`; kReadFails: 0 written
  std::set<std::u16string> blocked;  // paths whose open fails
  std::chrono::milliseconds open_delay{0};
  // Bytes the disk still takes (a write beyond them comes out short); none: no end.
  std::optional<std::size_t> room;

  // Record. Lock `mutex` when threads may still be logging.
  std::mutex mutex;
  std::vector<std::u16string> opens;        // every path an open was tried on
  std::map<std::u16string, std::string> files;
  std::string standard_error;
  int stderr_writes = 0;
  int file_writes = 0;
  int platform_calls = 0;
  int conversions = 0;  // local-time conversions asked for

  // The local time derive_time gives a second: every field from the second.
  static std::tm DerivedTime(std::int64_t seconds) {
    std::tm t{};
    t.tm_year = 100 + static_cast<int>(seconds % 100);
    t.tm_mon = static_cast<int>(seconds % 12);
    t.tm_mday = 1 + static_cast<int>(seconds % 28);
    t.tm_hour = static_cast<int>(seconds % 24);
    t.tm_min = static_cast<int>(seconds / 60 % 60);
    t.tm_sec = static_cast<int>(seconds % 60);
    return t;
  }

 private:
  static FakeLogSystem& Current() { return *current_; }

  void Count() {
    std::lock_guard<std::mutex> lock(mutex);
    ++platform_calls;
  }

  static std::uint32_t CopyOut(const std::u16string& text, std::uint32_t result, char16_t* buffer,
                               std::uint32_t capacity) {
    if (result == kReadFails) return 0;
    text.copy(buffer, std::min<std::size_t>(text.size(), capacity));
    if (text.size() < capacity) buffer[text.size()] = u'\0';
    return result != 0 ? result : static_cast<std::uint32_t>(text.size());
  }

  static bool ClockSeconds(std::int64_t* out) {
    FakeLogSystem& fake = Current();
    fake.Count();
    mirel::platform::SetLastErrorCode(kScribbledError);
    *out = thread_seconds ? *thread_seconds : fake.seconds;
    return !fake.clock_fails;
  }
  static bool LocalTimeAt(std::int64_t seconds, std::tm* out) {
    FakeLogSystem& fake = Current();
    mirel::platform::SetLastErrorCode(kScribbledError);
    {
      std::lock_guard<std::mutex> lock(fake.mutex);
      ++fake.platform_calls;
      ++fake.conversions;
    }
    *out = fake.derive_time ? DerivedTime(seconds) : fake.time;
    return !fake.conversion_fails;
  }
  static std::uint32_t ExecutablePath(char16_t* buffer, std::uint32_t capacity) {
    FakeLogSystem& fake = Current();
    fake.Count();
    mirel::platform::SetLastErrorCode(kScribbledError);
    return CopyOut(fake.exe, fake.exe_result, buffer, capacity);
  }
  static std::uint32_t CurrentDirectory(char16_t* buffer, std::uint32_t capacity) {
    FakeLogSystem& fake = Current();
    fake.Count();
    mirel::platform::SetLastErrorCode(kScribbledError);
    return CopyOut(fake.cwd, fake.cwd_result, buffer, capacity);
  }
  static mirel::LogHandle OpenAppend(const char16_t* path) {
    FakeLogSystem& fake = Current();
    fake.Count();
    mirel::platform::SetLastErrorCode(kScribbledError);
    std::this_thread::sleep_for(fake.open_delay);
    std::lock_guard<std::mutex> lock(fake.mutex);
    fake.opens.push_back(path);
    if (fake.blocked.count(path) != 0) return nullptr;
    fake.files[path];  // created, not truncated
    fake.handles_.push_back(path);
    return reinterpret_cast<mirel::LogHandle>(fake.handles_.size());
  }
  static bool EndsMidLine(const char16_t* path) {
    FakeLogSystem& fake = Current();
    fake.Count();
    mirel::platform::SetLastErrorCode(kScribbledError);
    std::lock_guard<std::mutex> lock(fake.mutex);
    const std::string& text = fake.files[path];
    return !text.empty() && text.back() != '\n';
  }
  static std::size_t WriteFile(mirel::LogHandle file, const char* bytes, std::size_t count) {
    FakeLogSystem& fake = Current();
    fake.Count();
    mirel::platform::SetLastErrorCode(kScribbledError);
    std::lock_guard<std::mutex> lock(fake.mutex);
    ++fake.file_writes;
    if (fake.room) {
      count = std::min(count, *fake.room);
      *fake.room -= count;
    }
    fake.files[fake.handles_.at(reinterpret_cast<std::size_t>(file) - 1)].append(bytes, count);
    return count;
  }
  static void WriteStderr(const char* bytes, std::size_t count) {
    FakeLogSystem& fake = Current();
    fake.Count();
    mirel::platform::SetLastErrorCode(kScribbledError);
    std::lock_guard<std::mutex> lock(fake.mutex);
    ++fake.stderr_writes;
    fake.standard_error.append(bytes, count);
  }

  std::vector<std::u16string> handles_;  // handle n names handles_[n - 1]
  static inline FakeLogSystem* current_ = nullptr;
  static constexpr mirel::LogPlatform kPlatform = {&ClockSeconds, &LocalTimeAt, &ExecutablePath, &CurrentDirectory,
                                                  &OpenAppend,   &EndsMidLine, &WriteFile,      &WriteStderr};
  mirel::LogFacility log_{kPlatform};
};

inline thread_local std::optional<std::int64_t> FakeLogSystem::thread_seconds;

}  // namespace mirel_test
