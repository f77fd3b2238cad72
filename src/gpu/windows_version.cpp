/*
 * Sorts version numbers into ordered classes and keeps one record of the running system in an
 * atomic slot, filled on first use and emptied on release.
 */
#include "gpu/windows_version.h"

namespace mirel {

WindowsVersion ClassifyWindowsVersion(std::int32_t major, std::int32_t minor, std::int32_t build) noexcept {
  if (major == 5) {
    if (minor <= 0) return WindowsVersion::PreXp;
    return minor == 1 ? WindowsVersion::Xp : WindowsVersion::Server2003;
  }
  if (major == 6) {
    switch (minor) {
      case 0: return WindowsVersion::Vista;
      case 1: return WindowsVersion::Win7;
      case 2: return WindowsVersion::Win8;
      default: return WindowsVersion::Win8_1;
    }
  }
  // Build 10585 is still Win10; 10586 itself starts the next class.
  if (major == 10) return build < 10586 ? WindowsVersion::Win10 : WindowsVersion::Win10Build10586;
  // Majors 7 to 9 and 11 upwards land here, since 10 has already returned.
  if (major > 6) return WindowsVersion::UnknownNewer;
  return WindowsVersion::PreXp;
}

namespace {
// Constant-initialised: nothing runs at load.
std::atomic<SystemVersionInfo*> g_system_version{nullptr};
}  // namespace

const SystemVersionInfo& TheSystemVersionInfo() {
  return PublishOnce(g_system_version,
                     [] { return std::make_unique<SystemVersionInfo>(ReadSystemVersionNumbers()); });
}

// The exchange empties the slot, so a repeated call deletes null, which does nothing.
void ReleaseSystemVersionInfo() noexcept { delete g_system_version.exchange(nullptr, std::memory_order_acq_rel); }

}  // namespace mirel
