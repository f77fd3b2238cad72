#include "player/player_factory.h"

#include <new>

#include "diagnostics/last_error.h"
#include "player/player_wrapper_impl.h"

namespace mirel {

MirelPlayerWrapper* CreatePlayerWrapper() noexcept {
  // The host cannot catch a C++ exception from this module: failures give null.
  void* memory = ::operator new(sizeof(MirelPlayerWrapperImpl), std::nothrow);
  if (!memory) return nullptr;
  vantic_player::MirelPlayer* player = nullptr;
  const SavedLastError callerError;
  try {
    player = vantic_player::MirelPlayer::CreatePlayer();
  } catch (...) {
    callerError.Restore();
    ::operator delete(memory);
    return nullptr;
  }
  return new (memory) MirelPlayerWrapperImpl(player);
}

void DestroyPlayerWrapper(MirelPlayerWrapper* wrapper) noexcept {
  if (!wrapper) return;
#if defined(_MSC_VER)
  delete static_cast<MirelPlayerWrapperImpl*>(wrapper);
#else
  wrapper->DeletingDestructor(1u);
#endif
}

}  // namespace mirel
