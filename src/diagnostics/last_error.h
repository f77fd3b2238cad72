#pragma once
// The calling thread's last-error code, kept for a path that catches an exception.
// The first C++ exception a process throws clears the code (the run-time's
// unwinder sets itself up through system calls), so such a path hands the
// caller's code back.
#include <cstdint>

#include "diagnostics/log_platform.h"

namespace mirel {

class SavedLastError {
 public:
  SavedLastError() noexcept : code_(CurrentLogPlatform().get_last_error()) {}
  void Restore() const noexcept { CurrentLogPlatform().set_last_error(code_); }

 private:
  std::uint32_t code_;
};

}  // namespace mirel
