// The module's five exports: thin shells over the player, list and probe code.
// None lets a C++ exception reach the host; the callees are noexcept.
#include "mirelplayer_wrapper.h"

#include "gpu/graphics_probe.h"
#include "gpu/unsupported_vga_list.h"
#include "player/player_factory.h"

namespace {
// The host may install nothing here; it stays null for the life of the process.
void* const g_handle_verifier = nullptr;
}  // namespace

extern "C" {

MirelPlayerWrapper* CreateMirelPlayer(void) { return mirel::CreatePlayerWrapper(); }

void DestoryMirelPlayer(MirelPlayerWrapper* wrapper) { mirel::DestroyPlayerWrapper(wrapper); }

bool GetDiscreteGraphicsInfo(char* nameOut, bool* unsupportedOut) {
  return mirel::ProbeDiscreteGraphics(nameOut, unsupportedOut);
}

void* GetHandleVerifier(void) { return g_handle_verifier; }

void UpdateUnsupportVGA(const char* json) { mirel::TheUnsupportedVgaList().Update(json); }

}  // extern "C"
