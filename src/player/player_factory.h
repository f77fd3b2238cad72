#pragma once
// What the module's CreateMirelPlayer / DestoryMirelPlayer shells call.
#include "mirelplayer_wrapper_interface.h"

namespace mirel {
// A wrapper around a new SDK player (null when the SDK's factory gives none), or
// null when memory runs out or the SDK's factory throws.
MirelPlayerWrapper* CreatePlayerWrapper() noexcept;
// Deleting destruction of a wrapper made by CreatePlayerWrapper; null does nothing.
void DestroyPlayerWrapper(MirelPlayerWrapper* wrapper) noexcept;
}  // namespace mirel
