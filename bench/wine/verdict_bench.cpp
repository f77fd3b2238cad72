// Time to verdict in a fresh process, over Wine's own DXGI: a process that loads
// the DLL and calls GetDiscreteGraphicsInfo once, against a host that walks DXGI
// itself (factory, EnumAdapters1, GetDesc1, Release). Each run is a process of
// its own, timed from CreateProcess to its exit; the two kinds alternate, and the
// medians are compared. Run it with tools/run-bench-wine (under Xvfb, dxgi=b).
//
// usage: verdict_bench.exe [pairs]    (the children: verdict_bench.exe dll|host)
#include <dxgi.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using ProbeFn = bool(__cdecl*)(char*, bool*);
using CreateFactoryFn = HRESULT(WINAPI*)(REFIID, void**);

// IID_IDXGIFactory1, by value: no GUID library to link.
const GUID kFactory1 = {0x770aae78, 0xf26f, 0x4dba, {0xa8, 0x29, 0x25, 0x3c, 0x83, 0xd1, 0xb3, 0x87}};

// Exit status: 1 + the probe's result, + 2 when the flag is set; 0 when the DLL is missing.
int ProbeOnce() {
  HMODULE dll = LoadLibraryW(L"mirelplayer_wrapper.dll");
  auto probe = dll ? reinterpret_cast<ProbeFn>(reinterpret_cast<void*>(GetProcAddress(dll, "GetDiscreteGraphicsInfo")))
                   : nullptr;
  if (!probe) return 0;
  char name[501] = {};
  bool unsupported = false;
  const bool discrete = probe(name, &unsupported);
  return 1 + (discrete ? 1 : 0) + (unsupported ? 2 : 0);
}

// Exit status: 1 + the adapters whose description was read; 0 when there is no factory.
int WalkOnce() {
  HMODULE dxgi = LoadLibraryW(L"dxgi.dll");
  auto create = dxgi ? reinterpret_cast<CreateFactoryFn>(reinterpret_cast<void*>(GetProcAddress(dxgi, "CreateDXGIFactory1")))
                     : nullptr;
  IDXGIFactory1* factory = nullptr;
  if (!create || FAILED(create(kFactory1, reinterpret_cast<void**>(&factory)))) return 0;
  int read = 0;
  IDXGIAdapter1* adapter = nullptr;
  for (UINT i = 0; factory->EnumAdapters1(i, &adapter) == S_OK; ++i) {
    DXGI_ADAPTER_DESC1 desc;
    if (SUCCEEDED(adapter->GetDesc1(&desc))) ++read;
    adapter->Release();
  }
  factory->Release();
  return 1 + read;
}

double Now() {
  LARGE_INTEGER f, now;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(f.QuadPart);
}

// One fresh process of this program with `mode`; its time in milliseconds and its exit status.
bool RunChild(const wchar_t* mode, double& ms, DWORD& status) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) + L"\" " + mode;
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  const double start = Now();
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  WaitForSingleObject(pi.hProcess, INFINITE);
  ms = (Now() - start) * 1e3;
  GetExitCodeProcess(pi.hProcess, &status);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return true;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "dll") return ProbeOnce();
  if (mode == "host") return WalkOnce();
  const int pairs = std::max(1, argc > 1 ? std::atoi(argv[1]) : 7);

  std::vector<double> dll, host;
  DWORD dllStatus = 0, hostStatus = 0;
  for (int i = 0; i < pairs; ++i) {
    double ms = 0;
    if (!RunChild(L"dll", ms, dllStatus)) return 2;
    dll.push_back(ms);
    if (!RunChild(L"host", ms, hostStatus)) return 2;
    host.push_back(ms);
  }
  std::printf("time to verdict in a fresh process, %d alternating pairs, Wine's own DXGI\n", pairs);
  std::printf("  DLL + GetDiscreteGraphicsInfo   median %8.1f ms (exit %lu: 1 + discrete + 2 x unsupported)\n",
              Median(dll), static_cast<unsigned long>(dllStatus));
  std::printf("  host walking DXGI itself        median %8.1f ms (exit %lu: 1 + adapters read)\n", Median(host),
              static_cast<unsigned long>(hostStatus));
  std::printf("  ratio of the medians            %8.2fx\n", Median(dll) / Median(host));
  if (dllStatus == 0 || hostStatus <= 1) std::printf("  (a side found no DLL, no factory or no adapter)\n");
  return 0;
}
