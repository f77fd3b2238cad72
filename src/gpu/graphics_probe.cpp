#include "gpu/graphics_probe.h"

namespace mirel {
bool ProbeDiscreteGraphics(char*, bool* unsupportedOut) noexcept {
  if (unsupportedOut) *unsupportedOut = false;
  return false;
}
}  // namespace mirel
