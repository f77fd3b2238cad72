/*
 * Makes a wrapper by reserving its memory first and asking the SDK for a player second, so once a
 * player exists no remaining step can fail.
 */
#include "player/player_factory.h"

#include <new>

#include "diagnostics/last_error.h"
#include "player/player_wrapper_impl.h"
#include "player/sdk_binding.h"
#include "player/sdk_guard.h"

namespace mirel {

namespace {

struct Creation {
  void* memory;
  vantic_player::MirelPlayer* player;
};

void AskFactory(void* context) { static_cast<Creation*>(context)->player = MirelSdkCreatePlayer(); }

void FreeMemory(void* context) {
  Creation& creation = *static_cast<Creation*>(context);
  ::operator delete(creation.memory);
  creation.memory = nullptr;
}

}  // namespace

MirelPlayerWrapper* CreatePlayerWrapper() noexcept {
  // The host cannot catch a C++ exception from this module: failures give null.
  Creation creation{::operator new(sizeof(MirelPlayerWrapperImpl), std::nothrow), nullptr};
  if (!creation.memory) return nullptr;
  // Taken before the SDK call, so that a throwing factory and the cleanup after it leave the
  // caller's last error unchanged.
  const SavedLastError callerError;
  if (!CallCatchingSdkException(&AskFactory, &FreeMemory, &creation)) {
    callerError.Restore();
    return nullptr;
  }
  return new (creation.memory) MirelPlayerWrapperImpl(creation.player);
}

void DestroyPlayerWrapper(MirelPlayerWrapper* wrapper) noexcept {
  if (!wrapper) return;
  // Bit 0 set: the wrapper releases its player, then deletes itself.
  wrapper->DeletingDestructor(1u);
}

}  // namespace mirel
