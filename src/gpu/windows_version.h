#pragma once
// The Windows version class of the running system, read once per process.
#include <atomic>
#include <cstdint>
#include <memory>

namespace mirel {

// Ordered: the probe asks whether a class lies below Win8.
enum class WindowsVersion : std::int32_t {
  PreXp = 0,
  Xp = 1,
  Server2003 = 2,
  Vista = 3,
  Win7 = 4,
  Win8 = 5,
  Win8_1 = 6,
  Win10 = 7,
  Win10Build10586 = 8,
  UnknownNewer = 9,
};

WindowsVersion ClassifyWindowsVersion(std::int32_t major, std::int32_t minor, std::int32_t build) noexcept;

struct VersionNumbers {
  std::int32_t major = 0;
  std::int32_t minor = 0;
  std::int32_t build = 0;
};

// GetVersionExW in the DLL; a fixed stand-in natively. All zero when the call fails.
VersionNumbers ReadSystemVersionNumbers() noexcept;

struct SystemVersionInfo {
  explicit SystemVersionInfo(const VersionNumbers& numbers) noexcept
      : version(ClassifyWindowsVersion(numbers.major, numbers.minor, numbers.build)),
        major(numbers.major),
        minor(numbers.minor),
        build(numbers.build) {}

  const WindowsVersion version;
  const std::int32_t major;
  const std::int32_t minor;
  const std::int32_t build;
};

// Installs make()'s object in an empty slot with one compare-and-exchange; a
// thread that loses the race destroys its own object and returns the winner's.
// The installed object is never freed. make() may throw; nothing is installed then.
template <class T, class Make>
T& PublishOnce(std::atomic<T*>& slot, Make&& make) {
  if (T* installed = slot.load(std::memory_order_acquire)) return *installed;
  std::unique_ptr<T> fresh = make();
  T* expected = nullptr;
  if (slot.compare_exchange_strong(expected, fresh.get(), std::memory_order_acq_rel,
                                   std::memory_order_acquire)) {
    return *fresh.release();
  }
  return *expected;
}

// The process-wide record, made on first use. Throws std::bad_alloc when it cannot be made.
const SystemVersionInfo& TheSystemVersionInfo();

// Frees the record; the next use makes it again. Only while no call runs (the
// module calls it when FreeLibrary unloads it).
void ReleaseSystemVersionInfo() noexcept;

inline WindowsVersion CurrentWindowsVersion() { return TheSystemVersionInfo().version; }

}  // namespace mirel
