/*
 * Both functions call body directly and leave cleanup unused; normal return gives true.
 */
#include "player/sdk_guard.h"

namespace mirel {

void CallWithCleanup(GuardedFn body, GuardedFn, void* context) { body(context); }

bool CallCatchingSdkException(GuardedFn body, GuardedFn, void* context) {
  body(context);
  return true;
}

}  // namespace mirel
