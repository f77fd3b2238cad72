#pragma once
// Shared by the keyword list programs: the two exports they drive, the stand-in
// dxgi.dll with one known adapter, and a probe call read through sentinels.
// Each program runs its checks in a copy of itself in a fresh folder beside the
// stand-in (probe_support.h), so what the list holds is read off the flag.
#include <windows.h>

#include <cstring>
#include <string>

#include "dxgi_standin.h"
#include "probe_support.h"
#include "wincheck.h"

namespace vga_list_test {

using UpdateFn = void(__cdecl*)(const char*);
using ProbeFn = bool(__cdecl*)(char*, bool*);

// The one adapter: "gtx" and the empty keyword are in its lowered name, U+0001 is in no name.
const wchar_t kAdapter[] = L"NVIDIA GeForce GTX 1650";
const char kLowered[] = "nvidia geforce gtx 1650";
const char kGtx[] = "[\"gtx\"]";
const char kNeverMatches[] = "[\"\\u0001\"]";

struct Exports {
  UpdateFn update = nullptr;
  ProbeFn probe = nullptr;
  DxgiStandinApi standin;
};

// The module imports dxgi.dll, so loading it loads the stand-in beside this copy.
inline bool Load(Exports* out) {
  HMODULE dll = LoadLibraryW(L"mirelplayer_wrapper.dll");
  if (!CHECK(dll != nullptr)) return false;
  out->update = wincheck::GetExport<UpdateFn>(dll, "UpdateUnsupportVGA");
  out->probe = wincheck::GetExport<ProbeFn>(dll, "GetDiscreteGraphicsInfo");
  if (!CHECK(out->update != nullptr) || !CHECK(out->probe != nullptr) ||
      !CHECK(out->standin.Load(GetModuleHandleW(L"dxgi.dll")))) {
    return false;
  }
  out->standin.Reset();
  out->standin.AddAdapter(kAdapter, 0x10DE, 0x1F82, S_OK);
  return true;
}

const char kUnwritten = 0x7F;

struct ProbeResult {
  bool result = false;
  unsigned char flag = 0xAA;  // the unsupported byte as written
  std::string name;           // the bytes written before the first untouched one
};

inline ProbeResult Probe(const Exports& dll) {
  char name[512];
  std::memset(name, kUnwritten, sizeof name);
  ProbeResult r;
  r.result = dll.probe(name, reinterpret_cast<bool*>(&r.flag));
  const void* untouched = std::memchr(name, kUnwritten, sizeof name);
  r.name.assign(name, untouched ? static_cast<const char*>(untouched) - name : sizeof name);
  return r;
}

// The adapter itself is reported the same whatever the list holds.
inline bool ReportsTheAdapter(const ProbeResult& r) { return r.result && r.name == kLowered; }

// Every reference the stand-in handed out came back exactly once, and nothing else was touched.
inline void CheckReleased(const DxgiStandinRecord& r) {
  CHECK(r.objectsLive == 0);
  CHECK(r.releaseCalls == r.objectsMade + r.addRefCalls);
  CHECK(r.overReleases == 0);
  CHECK(r.callsOnReleased == 0);
  CHECK(r.unexpectedCalls == 0);
}

// The parent starts a copy of itself in a fresh folder; the copy runs `child`.
inline int Main(int argc, char** argv, const wchar_t* tag, int (*child)()) {
  if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return child();
  return probe::RunInFreshFolder(tag, L"");
}

}  // namespace vga_list_test
