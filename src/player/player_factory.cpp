#include "player/player_factory.h"

namespace mirel {
MirelPlayerWrapper* CreatePlayerWrapper() noexcept { return nullptr; }
void DestroyPlayerWrapper(MirelPlayerWrapper*) noexcept {}
}  // namespace mirel
