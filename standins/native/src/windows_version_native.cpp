/*
 * Holds the version numbers that ReadSystemVersionNumbers reports; they start as Windows 10 and
 * stay so until a test replaces them through SetStandinVersionNumbers.
 */
#include "windows_version_standin.h"

#include <atomic>

namespace mirel {
namespace {

// A current Windows 10 unless a test says otherwise.
std::atomic<std::int32_t> g_major{kStandinWindows10.major};
std::atomic<std::int32_t> g_minor{kStandinWindows10.minor};
std::atomic<std::int32_t> g_build{kStandinWindows10.build};

}  // namespace

VersionNumbers ReadSystemVersionNumbers() noexcept {
  VersionNumbers numbers;
  numbers.major = g_major.load();
  numbers.minor = g_minor.load();
  numbers.build = g_build.load();
  return numbers;
}

}  // namespace mirel

// Each number is atomic by itself, not the three together.
void SetStandinVersionNumbers(const mirel::VersionNumbers& numbers) {
  mirel::g_major.store(numbers.major);
  mirel::g_minor.store(numbers.minor);
  mirel::g_build.store(numbers.build);
}
