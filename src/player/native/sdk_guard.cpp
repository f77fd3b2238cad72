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

bool CallCatchingAnyException(GuardedFn body, GuardedFn cleanup, void* context, unsigned long* code) {
  if (CallCatchingSdkException(body, cleanup, context)) return true;
  *code = 0xE06D7363ul;  // as Windows codes a C++ exception
  return false;
}

}  // namespace mirel
