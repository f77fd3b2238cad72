#pragma once
// Reader/writer lock: RwLock comes from the platform's rw_lock_impl.h (gpu/win or
// gpu/native, whichever the build puts on the include path); the guards are common.
#include "rw_lock_impl.h"

namespace mirel {

class SharedLockGuard {
 public:
  explicit SharedLockGuard(RwLock& lock) noexcept : lock_(lock) { lock_.LockShared(); }
  ~SharedLockGuard() { lock_.UnlockShared(); }
  SharedLockGuard(const SharedLockGuard&) = delete;
  SharedLockGuard& operator=(const SharedLockGuard&) = delete;

 private:
  RwLock& lock_;
};

class ExclusiveLockGuard {
 public:
  explicit ExclusiveLockGuard(RwLock& lock) noexcept : lock_(lock) { lock_.Lock(); }
  ~ExclusiveLockGuard() { lock_.Unlock(); }
  ExclusiveLockGuard(const ExclusiveLockGuard&) = delete;
  ExclusiveLockGuard& operator=(const ExclusiveLockGuard&) = delete;

 private:
  RwLock& lock_;
};

}  // namespace mirel
