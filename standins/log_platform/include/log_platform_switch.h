#pragma once
// For tests and benchmarks: the log facility's system calls, replaceable.
#include "diagnostics/log_platform.h"

namespace mirel {

// With no statement running: use `platform` (null: the default) and forget the
// log file state and the last time stamp, so that the next line opens afresh and
// reads its clock. Open handles are left to whoever made them.
void SetLogPlatformForTest(const LogPlatform* platform);

}  // namespace mirel
