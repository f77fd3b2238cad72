#pragma once
// What the module's CreateMirelPlayer / DestoryMirelPlayer shells call.
#include "mirelplayer_wrapper_interface.h"

namespace mirel {
MirelPlayerWrapper* CreatePlayerWrapper() noexcept;
void DestroyPlayerWrapper(MirelPlayerWrapper* wrapper) noexcept;
}  // namespace mirel
