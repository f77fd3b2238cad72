// Under Wine: the whole GetDiscreteGraphicsInfo call against a bare enumeration
// of the same stand-in adapters (factory, EnumAdapters1, GetDesc, Release), and,
// to show where the module's own share goes, against the 1+M log writes and the
// 1+M local-time conversions that one call makes, side by side in one run. With
// "wine-dxgi" (and a display) the same two main peers run over Wine's own DXGI.
// Google Benchmark has no build for the 32-bit Windows target here, so this
// program times its peers itself: per case the batch size is grown until a
// batch takes 50 ms, then the median and the best of 7 batches are printed.
//
// Run by hand: WINEDLLOVERRIDES=dxgi=n WINEPREFIX=... tools/wine-run -- probe_wine_bench.exe
//              WINEPREFIX=... tools/wine-run --xvfb -- probe_wine_bench.exe wine-dxgi
#include <dxgi1_2.h>
#include <windows.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "dxgi_standin.h"
#include "probe_support.h"

namespace {

using ProbeFn = bool(__cdecl*)(char*, bool*);
using CreateFactoryFn = HRESULT(WINAPI*)(REFIID, void**);

double Seconds() {
  static LARGE_INTEGER freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(freq.QuadPart);
}

struct Timing {
  double medianNs;
  double bestNs;
  long iterations;
};

// `after` runs between batches, outside the timing.
Timing Measure(const std::function<void()>& body, const std::function<void()>& after) {
  long n = 1;
  for (;;) {
    const double t0 = Seconds();
    for (long i = 0; i < n; ++i) body();
    const double dt = Seconds() - t0;
    after();
    if (dt >= 0.05 || n >= (1L << 24)) break;
    n *= dt > 0.005 ? static_cast<long>(0.06 / dt) + 1 : 10;
  }
  std::vector<double> per;
  for (int b = 0; b < 7; ++b) {
    const double t0 = Seconds();
    for (long i = 0; i < n; ++i) body();
    per.push_back((Seconds() - t0) * 1e9 / static_cast<double>(n));
    after();
  }
  std::sort(per.begin(), per.end());
  return {per[3], per[0], n};
}

const wchar_t* const kNames[] = {L"NVIDIA GeForce GTX 1650",  L"Intel(R) UHD Graphics 630",
                                 L"AMD Radeon(TM) Graphics",  L"Microsoft Basic Render Driver",
                                 L"NVIDIA GeForce RTX 3060",  L"Intel(R) Iris(R) Xe Graphics",
                                 L"AMD Radeon RX 6600 XT",    L"Remote Display Adapter (Microsoft)"};

void PrintRow(int adapters, const char* peer, const Timing& t) {
  std::printf("%-9d %-28s %12.0f %12.0f %10ld\n", adapters, peer, t.medianNs, t.bestNs, t.iterations);
}

int Child(bool overStandin) {
  HMODULE dll = LoadLibraryW(L"mirelplayer_wrapper.dll");
  auto probe = dll ? wincheck::GetExport<ProbeFn>(dll, "GetDiscreteGraphicsInfo") : nullptr;
  HMODULE dxgi = GetModuleHandleW(L"dxgi.dll");
  DxgiStandinApi standin;
  auto create = dxgi ? wincheck::GetExport<CreateFactoryFn>(dxgi, "CreateDXGIFactory1") : nullptr;
  if (!probe || !create || standin.Load(dxgi) != overStandin) {
    std::printf("the module or the expected dxgi.dll is missing (WINEDLLOVERRIDES=dxgi=n for the stand-in)\n");
    return 2;
  }
  // The interface the module asks for on this system, so both peers make the same factory.
  char name[501] = {};
  bool flag = false;
  probe(name, &flag);
  const GUID iid = overStandin ? standin.Record().factoryIid : __uuidof(IDXGIFactory1);

  HANDLE log = CreateFileW((probe::ExeDir() + L"bench-lines.log").c_str(), FILE_APPEND_DATA,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  const std::string line = "[2024/01/05 09:03:07:INFO:mirelplayer_wrapper.cpp(189)] EnumAdapters name:NVIDIA GeForce\n";

  std::printf("%-9s %-28s %12s %12s %10s\n", "adapters", "peer", "median ns", "best ns", "batch");
  for (int m : {1, 2, 4, 8}) {
    if (overStandin) {
      standin.Reset();
      for (int i = 0; i < m; ++i) standin.AddAdapter(kNames[i], 0x10DE, 0x1000u + i, S_OK);
    }
    auto clear = [&] {
      if (overStandin) standin.ClearRecord();
    };
    int listed = 0;
    const Timing whole = Measure([&] { probe(name, &flag); }, clear);
    const Timing bare = Measure(
        [&] {
          IDXGIFactory1* factory = nullptr;
          if (FAILED(create(iid, reinterpret_cast<void**>(&factory)))) return;
          IDXGIAdapter1* adapter = nullptr;
          UINT i = 0;
          for (; factory->EnumAdapters1(i, &adapter) == S_OK; ++i) {
            DXGI_ADAPTER_DESC desc;
            adapter->GetDesc(&desc);
            adapter->Release();
          }
          factory->Release();
          listed = static_cast<int>(i);
        },
        clear);
    const Timing writes = Measure(
        [&] {
          for (int i = 0; i <= listed; ++i) {
            DWORD written = 0;
            WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
          }
        },
        [] {});
    const Timing stamps = Measure(
        [&] {
          for (int i = 0; i <= listed; ++i) {
            __time64_t now = _time64(nullptr);
            struct tm local;
            _localtime64_s(&local, &now);
          }
        },
        [] {});
    PrintRow(listed, "GetDiscreteGraphicsInfo", whole);
    PrintRow(listed, "bare enumeration", bare);
    PrintRow(listed, "log writes alone (1+M)", writes);
    PrintRow(listed, "local time alone (1+M)", stamps);
    if (overStandin && standin.Record().objectsLive != 0) std::printf("  (unexpected: objects left)\n");
    if (!overStandin) break;  // the platform's adapters are what they are
  }
  CloseHandle(log);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--child") return Child(!(argc > 2 && std::string(argv[2]) == "wine-dxgi"));
  probe::RunOptions options;
  options.timeoutMs = 600000;
  options.withStandin = mode != "wine-dxgi";
  return probe::RunInFreshFolder(L"bench", probe::Widen(mode), options);
}
