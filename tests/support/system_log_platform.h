#pragma once
// The real calls under the process's log facility: the Windows ones in mirel_core
// on Windows, the POSIX stand-in natively. Only tests build facilities of their
// own over them, so no product header declares the table.
#include "diagnostics/log_facility.h"

namespace mirel {
extern const LogPlatform kSystemLogPlatform;
}  // namespace mirel
