/*
 * Guards calls with plain C++ try/catch: cleanup runs inside the handler, before the exception is
 * rethrown or turned into false.
 */
#include "player/sdk_guard.h"

namespace mirel {

void CallWithCleanup(GuardedFn body, GuardedFn cleanup, void* context) {
  try {
    body(context);
  } catch (...) {
    cleanup(context);
    throw;
  }
}

bool CallCatchingSdkException(GuardedFn body, GuardedFn cleanup, void* context) {
  try {
    body(context);
    return true;
  } catch (...) {
    cleanup(context);
    return false;
  }
}

}  // namespace mirel
