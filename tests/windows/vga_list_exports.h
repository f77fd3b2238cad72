#pragma once
// The two exports the keyword list tests drive, and a probe call that shows
// whether the probe wrote anything (a stand-in probe writes no name).
#include <windows.h>

#include <cstring>
#include <string>

#include "wincheck.h"

namespace vga_list_test {

using UpdateFn = void(__cdecl*)(const char*);
using ProbeFn = bool(__cdecl*)(char*, bool*);

struct Exports {
  UpdateFn update = nullptr;
  ProbeFn probe = nullptr;
};

inline bool Load(Exports* out) {
  HMODULE dll = LoadLibraryW(L"mirelplayer_wrapper.dll");
  if (!CHECK(dll != nullptr)) return false;
  out->update = wincheck::GetExport<UpdateFn>(dll, "UpdateUnsupportVGA");
  out->probe = wincheck::GetExport<ProbeFn>(dll, "GetDiscreteGraphicsInfo");
  return CHECK(out->update != nullptr) && CHECK(out->probe != nullptr);
}

struct ProbeResult {
  bool wrote_name;       // the probe ran for real
  unsigned char flag;    // the unsupported byte as written
  std::string name;
};

inline ProbeResult Probe(const Exports& dll) {
  char name[512];
  std::memset(name, 0x7F, sizeof name);
  name[sizeof name - 1] = 0;
  unsigned char flag = 0xAA;
  dll.probe(name, reinterpret_cast<bool*>(&flag));
  ProbeResult r;
  r.wrote_name = static_cast<unsigned char>(name[0]) != 0x7F;
  r.flag = flag;
  if (r.wrote_name) r.name.assign(name, strnlen(name, 500));
  return r;
}

}  // namespace vga_list_test
