// A host that keeps the wrapper and the SDK in a plug-in folder of its own, away
// from its executable, and loads the wrapper as the package README says. Its
// argument is the wrapper's full path. Exit status 0 when every check passed.
#include <windows.h>

#include <stdio.h>

#include "mirelplayer_wrapper.h"

namespace {

int g_failures = 0;

void Check(bool ok, const char* what) {
  if (ok) return;
  ++g_failures;
  printf("FAILED: %s\n", what);
}

// Loads the wrapper with flags, makes and destroys a player through the exports
// looked up by name, and unloads it again.
void LoadAndUse(const wchar_t* path, DWORD flags, const char* how) {
  printf("%s\n", how);
  HMODULE wrapper = LoadLibraryExW(path, nullptr, flags);
  Check(wrapper != nullptr, "the wrapper loads, MirelPlayer.dll found beside it");
  if (!wrapper) {
    printf("  error %lu\n", GetLastError());
    return;
  }
  auto create = reinterpret_cast<decltype(&CreateMirelPlayer)>(
      reinterpret_cast<void (*)()>(GetProcAddress(wrapper, "CreateMirelPlayer")));
  auto destroy = reinterpret_cast<decltype(&DestoryMirelPlayer)>(
      reinterpret_cast<void (*)()>(GetProcAddress(wrapper, "DestoryMirelPlayer")));
  Check(create && destroy, "the exports are found by name");
  if (create && destroy) {
    MirelPlayerWrapper* player = create();
    Check(player && player->GetPlayer(), "the SDK beside the wrapper made a player");
    destroy(player);
  }
  FreeLibrary(wrapper);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    printf("usage: plugin_host WRAPPER_DLL_PATH\n");
    return 2;
  }
  // The search that leaves the DLL's folder out finds no SDK.
  SetLastError(0);
  HMODULE plain = LoadLibraryW(argv[1]);
  Check(plain == nullptr && GetLastError() == ERROR_MOD_NOT_FOUND,
        "a plain LoadLibraryW fails with ERROR_MOD_NOT_FOUND");
  if (plain) FreeLibrary(plain);

  LoadAndUse(argv[1], LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS,
             "LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS");
  LoadAndUse(argv[1], LOAD_WITH_ALTERED_SEARCH_PATH, "LOAD_WITH_ALTERED_SEARCH_PATH");

  printf(g_failures ? "%d checks failed\n" : "plug-in host ok\n", g_failures);
  return g_failures ? 1 : 0;
}
