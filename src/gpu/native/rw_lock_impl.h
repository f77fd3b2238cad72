#pragma once
// The reader/writer lock of the native build.
#include <shared_mutex>

namespace mirel {

class RwLock {
 public:
  RwLock() = default;
  RwLock(const RwLock&) = delete;
  RwLock& operator=(const RwLock&) = delete;
  void LockShared() noexcept { lock_.lock_shared(); }
  void UnlockShared() noexcept { lock_.unlock_shared(); }
  void Lock() noexcept { lock_.lock(); }
  void Unlock() noexcept { lock_.unlock(); }

 private:
  std::shared_mutex lock_;
};

}  // namespace mirel
