#pragma once
// For native tests: the process's log facility, replaceable.
#include "diagnostics/log_facility.h"

namespace mirel {

// With no statement running: log statements write to `log` from now on (null: to
// the facility over the real calls again).
void SetProcessLogForTest(LogFacility* log);

// A facility of its own over `platform`, put in place of the process's for the
// object's lifetime: it starts with no file open and no time stamp kept.
class ScopedProcessLog {
 public:
  explicit ScopedProcessLog(const LogPlatform& platform) : log_(platform) { SetProcessLogForTest(&log_); }
  ~ScopedProcessLog() { SetProcessLogForTest(nullptr); }
  ScopedProcessLog(const ScopedProcessLog&) = delete;
  ScopedProcessLog& operator=(const ScopedProcessLog&) = delete;

 private:
  LogFacility log_;
};

}  // namespace mirel
