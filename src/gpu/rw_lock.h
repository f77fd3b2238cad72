#pragma once
// Reader/writer lock: the Windows SRW lock in the DLL (the win32-thread mingw
// runtime has no std::shared_mutex), std::shared_mutex natively.
#if defined(_WIN32)
#include <windows.h>
#else
#include <shared_mutex>
#endif

namespace mirel {

class RwLock {
 public:
  RwLock() = default;
  RwLock(const RwLock&) = delete;
  RwLock& operator=(const RwLock&) = delete;
#if defined(_WIN32)
  void LockShared() noexcept { AcquireSRWLockShared(&lock_); }
  void UnlockShared() noexcept { ReleaseSRWLockShared(&lock_); }
  void Lock() noexcept { AcquireSRWLockExclusive(&lock_); }
  void Unlock() noexcept { ReleaseSRWLockExclusive(&lock_); }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
#else
  void LockShared() noexcept { lock_.lock_shared(); }
  void UnlockShared() noexcept { lock_.unlock_shared(); }
  void Lock() noexcept { lock_.lock(); }
  void Unlock() noexcept { lock_.unlock(); }

 private:
  std::shared_mutex lock_;
#endif
};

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
