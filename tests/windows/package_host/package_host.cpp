// A host as a Windows team builds it against the release package: MSVC mode, no
// C run-time, the installed header, the installed import library, no
// GetProcAddress. It calls each export through its import table entry, those
// that take arguments with the stack pointer checked around each call, and checks
// that the loader bound them to the installed DLL. Exit status 0 when every check
// passed.
#include "mirelplayer_wrapper.h"

#include "../msvc_host/host_check.h"

extern "C" {
__declspec(dllimport) unsigned long __stdcall GetModuleFileNameA(void* module, char* path, unsigned long size);
__declspec(dllimport) unsigned long __stdcall GetEnvironmentVariableA(const char* name, char* value,
                                                                      unsigned long size);
}

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(const char* a, const char* b) {
  while (*a && Lower(*a) == Lower(*b)) ++a, ++b;
  return *a == *b;
}

// Static, so zero without a run-time to clear them.
char g_want[520];
char g_loaded[520];
char g_name[512];

}  // namespace

extern "C" void __cdecl HostMain() {
  char* want = g_want;
  char* loaded = g_loaded;
  GetEnvironmentVariableA("MIREL_INSTALLED_DLL", want, sizeof g_want);
  GetModuleFileNameA(GetModuleHandleA("mirelplayer_wrapper.dll"), loaded, sizeof g_loaded);
  Check(want[0] != '\0', "MIREL_INSTALLED_DLL names the installed DLL");
  Check(SameIgnoringCase(loaded, want), "the loader bound the imports to the installed DLL");
  if (!SameIgnoringCase(loaded, want)) {
    Print("  loaded: ");
    Print(loaded);
    Print("\n  want:   ");
    Print(want);
    Print("\n");
  }

  Check(GetHandleVerifier() == nullptr, "GetHandleVerifier gives null");

  MirelPlayerWrapper* wrapper = CreateMirelPlayer();
  Check(wrapper != nullptr, "CreateMirelPlayer gives a wrapper");
  if (wrapper) {
    Check(wrapper->GetPlayer() != nullptr, "the wrapper holds the SDK's player");
    CallExportChecked(&DestoryMirelPlayer, "DestoryMirelPlayer is __cdecl", wrapper);
  }
  CallExportChecked(&DestoryMirelPlayer, "DestoryMirelPlayer(null) is __cdecl", nullptr);

  CallExportChecked(&UpdateUnsupportVGA, "UpdateUnsupportVGA(null) is __cdecl", nullptr);
  CallExportChecked(&UpdateUnsupportVGA, "UpdateUnsupportVGA is __cdecl", "[\"no-such-adapter\"]");

  // Sentinels: the call must write the flag (0 or 1) and leave the buffer's end alone.
  char* name = g_name;
  name[500] = '\0';
  name[501] = '\x7f';
  union {
    MirelBool flag;
    unsigned char raw;
  } unsupported;
  unsupported.raw = 0xCC;
  CallExportChecked(&GetDiscreteGraphicsInfo, "GetDiscreteGraphicsInfo is __cdecl", name, &unsupported.flag);
  Check(unsupported.raw == 0 || unsupported.raw == 1, "GetDiscreteGraphicsInfo writes the unsupported flag");
  Check(name[500] == '\0' && name[501] == '\x7f', "GetDiscreteGraphicsInfo writes at most 500 name bytes");

  Print(g_failures == 0 ? "package_msvc_host: all checks passed\n" : "package_msvc_host: checks failed\n");
  ExitProcess(g_failures == 0 ? 0 : 1);
}
