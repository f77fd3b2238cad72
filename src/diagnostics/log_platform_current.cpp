// Alone in its object file, so that a program that defines CurrentLogPlatform
// itself never pulls this one out of the library.
#include "diagnostics/log_platform.h"

namespace mirel {

const LogPlatform& CurrentLogPlatform() { return DefaultLogPlatform(); }

}  // namespace mirel
