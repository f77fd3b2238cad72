#pragma once
// The calling thread's last-error code (GetLastError), which no log statement and
// no caught exception may change for the caller. The first C++ exception a process
// throws clears it (the run-time's unwinder sets itself up through system calls),
// so a path that catches one hands the caller's code back.
#include <cstdint>

namespace mirel {

// One file per platform.
namespace platform {
std::uint32_t GetLastErrorCode();
void SetLastErrorCode(std::uint32_t code);
}  // namespace platform

class SavedLastError {
 public:
  SavedLastError() noexcept : code_(platform::GetLastErrorCode()) {}
  void Restore() const noexcept { platform::SetLastErrorCode(code_); }

 private:
  std::uint32_t code_;
};

}  // namespace mirel
