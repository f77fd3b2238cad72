// Replaces the library's CurrentLogPlatform: linked as objects, this definition is
// there before mirel_core is searched, so the default one is never pulled in.
#include "log_platform_switch.h"

#include <atomic>
#include <new>

#include "diagnostics/log_file.h"
#include "diagnostics/log_stamp.h"

namespace mirel {
namespace {

std::atomic<const LogPlatform*> g_platform{nullptr};

}  // namespace

const LogPlatform& CurrentLogPlatform() {
  const LogPlatform* platform = g_platform.load(std::memory_order_acquire);
  return platform != nullptr ? *platform : DefaultLogPlatform();
}

void SetLogPlatformForTest(const LogPlatform* platform) {
  g_platform.store(platform, std::memory_order_release);
  LockLogFileSetup();
  g_log_file.handle.store(nullptr, std::memory_order_release);
  g_log_file.has_path = false;
  UnlockLogFileSetup();
  // No line runs, so the cache can be made anew in place (empty, as at start).
  new (&g_log_stamp) StampCache();
}

}  // namespace mirel
