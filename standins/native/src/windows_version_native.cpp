#include "gpu/windows_version.h"

namespace mirel {

// The native build stands in for a current Windows 10, so the probe asks for the newer factory.
VersionNumbers ReadSystemVersionNumbers() noexcept {
  VersionNumbers numbers;
  numbers.major = 10;
  numbers.minor = 0;
  numbers.build = 19045;
  return numbers;
}

}  // namespace mirel
