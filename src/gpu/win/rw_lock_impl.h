#pragma once
// The reader/writer lock of the DLL: the Windows SRW lock (the win32-thread mingw
// runtime has no std::shared_mutex).
#include <windows.h>

namespace mirel {

class RwLock {
 public:
  RwLock() = default;
  RwLock(const RwLock&) = delete;
  RwLock& operator=(const RwLock&) = delete;
  void LockShared() noexcept { AcquireSRWLockShared(&lock_); }
  void UnlockShared() noexcept { ReleaseSRWLockShared(&lock_); }
  void Lock() noexcept { AcquireSRWLockExclusive(&lock_); }
  void Unlock() noexcept { ReleaseSRWLockExclusive(&lock_); }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
};

}  // namespace mirel
