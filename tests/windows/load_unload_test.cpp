// A host that loads the DLL, calls every export and unloads it, a thousand times:
// the process's private bytes stay flat, and its handles grow by the one log file
// handle each load keeps open by design. Runs in a copy of itself in a fresh
// folder, beside the module, the stand-in SDK and the stand-in dxgi.dll. The
// stand-ins stay loaded throughout, and are told to keep nothing (the SDK hands
// out no player, which it would keep for its journal): what they cost is not the
// module's.
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstring>

#include "dxgi_standin.h"
#include "probe_support.h"
#include "wincheck.h"

namespace {

const char kProgram[] = "load_unload_test";
constexpr int kWarmUp = 20;  // the loader's and the heap's own first-use growth
constexpr int kCycles = 1000;

struct Figures {
  DWORD handles = 0;
  SIZE_T privateBytes = 0;
};

// Wine's GetProcessHandleCount answers 0, so the handles are counted by asking
// after each possible handle value.
DWORD CountHandles() {
  DWORD count = 0;
  for (ULONG_PTR value = 4; value < 0x40000; value += 4) {
    DWORD flags = 0;
    if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
  }
  return count;
}

// Private bytes: the commit charge (Wine leaves PrivateUsage 0; on Windows they agree).
Figures Measure() {
  Figures f;
  f.handles = CountHandles();
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) f.privateBytes = counters.PagefileUsage;
  return f;
}

DxgiStandinApi g_dxgi;
using SdkReset = void(__cdecl*)(int);
SdkReset g_sdk_reset = nullptr;

// One load, every export, one unload; false when something did not work.
bool Cycle() {
  g_dxgi.ClearRecord();  // the stand-in frees the objects that came back
  g_sdk_reset(1);        // and the SDK forgets its journal
  HMODULE dll = LoadLibraryW(L"mirelplayer_wrapper.dll");
  if (!dll) return false;
  using Create = void*(__cdecl*)();
  using Destroy = void(__cdecl*)(void*);
  using Probe = bool(__cdecl*)(char*, bool*);
  using Verifier = void*(__cdecl*)();
  using Update = void(__cdecl*)(const char*);
  auto create = wincheck::GetExport<Create>(dll, "CreateMirelPlayer");
  auto destroy = wincheck::GetExport<Destroy>(dll, "DestoryMirelPlayer");
  auto probe = wincheck::GetExport<Probe>(dll, "GetDiscreteGraphicsInfo");
  auto verifier = wincheck::GetExport<Verifier>(dll, "GetHandleVerifier");
  auto update = wincheck::GetExport<Update>(dll, "UpdateUnsupportVGA");
  bool ok = create && destroy && probe && verifier && update;
  if (ok) {
    update(R"(["a keyword longer than a small-string buffer","gtx"])");
    char name[501] = {};
    bool unsupported = false;
    probe(name, &unsupported);
    void* player = create();
    ok = player != nullptr && verifier() == nullptr;
    destroy(player);
  }
  ok = FreeLibrary(dll) && ok;
  return ok && GetModuleHandleW(L"mirelplayer_wrapper.dll") == nullptr;
}

int Child() {
  // Kept loaded: the module's loads and unloads then only add and drop references.
  const HMODULE sdk = LoadLibraryW(L"MirelPlayer.dll");
  if (!CHECK(sdk != nullptr) || !CHECK(g_dxgi.Load(LoadLibraryW(L"dxgi.dll")))) return wincheck::Finish(kProgram);
  g_sdk_reset = wincheck::GetExport<SdkReset>(sdk, "MirelStandinReset");
  if (!CHECK(g_sdk_reset != nullptr)) return wincheck::Finish(kProgram);
  g_dxgi.Reset();
  g_dxgi.AddAdapter(L"NVIDIA GeForce GTX 1650", 0x10DE, 0x1F82, S_OK);
  int failed = 0;
  for (int i = 0; i < kWarmUp; ++i) failed += Cycle() ? 0 : 1;
  const Figures before = Measure();
  for (int i = 0; i < kCycles; ++i) failed += Cycle() ? 0 : 1;
  const Figures after = Measure();
  CHECK(failed == 0);

  const long long grown = static_cast<long long>(after.privateBytes) - static_cast<long long>(before.privateBytes);
  std::printf("after %d loads: handles %lu -> %lu, private bytes %lu -> %lu (%+lld)\n", kCycles, before.handles,
              after.handles, static_cast<unsigned long>(before.privateBytes),
              static_cast<unsigned long>(after.privateBytes), grown);
  CHECK(before.handles != 0 && before.privateBytes != 0);
  // Per load, one handle is the log file's, kept open by design. A second one is
  // the C++ run-time's: libstdc++ (win32 threads) makes a semaphore for the lock of
  // its emergency exception buffer at load and never closes it.
  CHECK(after.handles - before.handles <= static_cast<DWORD>(2 * kCycles));
  CHECK(after.handles - before.handles >= static_cast<DWORD>(kCycles));
  // What a load allocates comes back at unload: under 64 bytes a load, page-rounding included.
  CHECK(grown < 64 * 1024);
  return wincheck::Finish(kProgram);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return Child();
  return probe::RunInFreshFolder(L"load-unload", L"");
}
