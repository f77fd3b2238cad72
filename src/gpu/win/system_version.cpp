#include <windows.h>

#include <cstring>

#include "gpu/windows_version.h"

namespace mirel {

VersionNumbers ReadSystemVersionNumbers() noexcept {
  OSVERSIONINFOEXW info;
  static_assert(sizeof(info) == 284, "the extended structure is what the size field announces");
  std::memset(&info, 0, sizeof(info));
  info.dwOSVersionInfoSize = sizeof(info);
  // Not examined: a failed call leaves every number 0, which classifies as PreXp.
  (void)GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info));
  VersionNumbers numbers;
  numbers.major = static_cast<std::int32_t>(info.dwMajorVersion);
  numbers.minor = static_cast<std::int32_t>(info.dwMinorVersion);
  numbers.build = static_cast<std::int32_t>(info.dwBuildNumber);
  return numbers;
}

}  // namespace mirel
