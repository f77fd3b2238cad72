// Unload: what first use made is given back when FreeLibrary unloads the module,
// so that a host loading and unloading it keeps its memory flat. The log file's
// handle stays open. At process exit (reserved non-null) nothing is freed: other
// threads may have stopped inside a call, and the process's memory goes anyway.
#include <windows.h>

#include "diagnostics/log_facility.h"
#include "gpu/windows_version.h"

#if defined(__GLIBCXX__)
// libstdc++ keeps an emergency buffer for exceptions thrown when the heap is
// exhausted, allocated at load and otherwise never freed.
namespace __gnu_cxx {
void __freeres() noexcept;
}
#endif

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
    mirel::ReleaseLogLock();
    mirel::ReleaseSystemVersionInfo();
#if defined(__GLIBCXX__)
    __gnu_cxx::__freeres();
#endif
  }
  return TRUE;
}
