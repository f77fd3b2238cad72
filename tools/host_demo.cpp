// A minimal Windows host: loads mirelplayer_wrapper.dll from its own folder and
// reports what it finds there.
#include <windows.h>

#include <cstdio>

// Exits with 2 when the DLL cannot be loaded and with 0 otherwise, even if exports are MISSING, so
// a script has to read the printed lines.
int main() {
  HMODULE dll = LoadLibraryW(L"mirelplayer_wrapper.dll");
  if (!dll) {
    std::printf("mirelplayer_wrapper.dll not loaded (error %lu)\n", GetLastError());
    return 2;
  }
  const char* names[] = {"CreateMirelPlayer", "DestoryMirelPlayer", "GetDiscreteGraphicsInfo", "GetHandleVerifier",
                         "UpdateUnsupportVGA"};
  for (int i = 0; i < 5; ++i) {
    FARPROC p = GetProcAddress(dll, names[i]);
    std::printf("export %d %-24s %s\n", i + 1, names[i], p ? "found" : "MISSING");
  }
  using Verifier = void*(__cdecl*)();
  // GetProcAddress checks only the name: the call below is right only while the export takes no
  // arguments and returns a pointer.
  auto verifier = reinterpret_cast<Verifier>(reinterpret_cast<void (*)()>(GetProcAddress(dll, "GetHandleVerifier")));
  if (verifier) std::printf("GetHandleVerifier() = %p\n", verifier());
  FreeLibrary(dll);
  return 0;
}
