// The shipped 32-bit DLL timed under Wine, each case beside its floor or peer in
// the same process: the keyword update of a 1,000-keyword list against a bare
// RapidJSON Document::Parse of the same text (built with the module's own
// compiler flags), the probe over the stand-in dxgi.dll against the same
// enumeration plus one raw append per log line, one log line against one raw
// WriteFile, and loading plus unloading the DLL against a minimal DLL. The DLL exports no
// log call, so the log line runs the facility linked from the same library the
// DLL is made of, with the same compiler and flags.
//
// Google Benchmark has no build for this target, so the program times itself:
// each side's batch is grown until it takes the batch time, then the two sides
// run alternately for a number of rounds; the table gives the fastest and the
// median round per call and their ratios. "--brief" keeps the batches and
// rounds small, to show that every case runs; its figures mean little.
//
// Run it with tools/run-bench-wine (which builds it first).
#include <dxgi1_2.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "diagnostics/log.h"
#include "dxgi_standin.h"
#include "probe_support.h"
#include "wincheck.h"

namespace {

using ProbeFn = bool(__cdecl*)(char*, bool*);
using UpdateFn = void(__cdecl*)(const char*);
using CreateFactoryFn = HRESULT(WINAPI*)(REFIID, void**);

struct Settings {
  double batchSeconds = 0.05;
  int rounds = 9;
  std::string only;  // when set, only the cases whose label starts with it run
};
Settings g_settings;

double Now() {
  static const double tick = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return 1.0 / static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) * tick;
}

// One side of a comparison: the body timed, and what runs between batches, untimed.
struct Side {
  const char* name;
  std::function<void()> body;
  std::function<void()> between = [] {};
};

struct Figures {
  double bestUs = 0;
  double medianUs = 0;
};

struct Sample {
  long batch = 1;
  std::vector<double> perCallUs;
};

double TimeBatch(const Side& side, long batch) {
  const double start = Now();
  for (long i = 0; i < batch; ++i) side.body();
  const double elapsed = Now() - start;
  side.between();
  return elapsed;
}

long Calibrate(const Side& side) {
  long batch = 1;
  for (;;) {
    const double elapsed = TimeBatch(side, batch);
    if (elapsed >= g_settings.batchSeconds || batch >= (1L << 24)) return batch;
    const double grow = elapsed > 0 ? 1.2 * g_settings.batchSeconds / elapsed : 10.0;
    batch = std::max(batch + 1, static_cast<long>(static_cast<double>(batch) * std::min(grow, 10.0)));
  }
}

Figures Summarise(std::vector<double> perCallUs) {
  std::sort(perCallUs.begin(), perCallUs.end());
  return {perCallUs.front(), perCallUs[perCallUs.size() / 2]};
}

void PrintHeader() {
  std::printf("%-26s %-34s %10s %10s   %-32s %10s %10s   %6s %6s\n", "case", "subject", "best us", "median us",
              "floor / peer", "best us", "median us", "best", "median");
}

// The subject and each peer alternate round by round, so that drift in the
// machine's speed falls on all of them alike.
void Compare(const char* label, const Side& subject, const std::vector<Side>& peers) {
  if (std::string(label).compare(0, g_settings.only.size(), g_settings.only) != 0) return;
  std::vector<const Side*> sides = {&subject};
  for (const Side& peer : peers) sides.push_back(&peer);
  std::vector<Sample> samples(sides.size());
  for (std::size_t s = 0; s < sides.size(); ++s) samples[s].batch = Calibrate(*sides[s]);
  for (int round = 0; round < g_settings.rounds; ++round) {
    for (std::size_t s = 0; s < sides.size(); ++s) {
      const double elapsed = TimeBatch(*sides[s], samples[s].batch);
      samples[s].perCallUs.push_back(elapsed * 1e6 / static_cast<double>(samples[s].batch));
    }
  }
  const Figures own = Summarise(samples[0].perCallUs);
  for (std::size_t s = 1; s < sides.size(); ++s) {
    const Figures peer = Summarise(samples[s].perCallUs);
    std::printf("%-26s %-34s %10.2f %10.2f   %-32s %10.2f %10.2f   %5.2fx %5.2fx\n", s == 1 ? label : "",
                s == 1 ? subject.name : "", own.bestUs, own.medianUs, sides[s]->name, peer.bestUs, peer.medianUs,
                own.bestUs / peer.bestUs, own.medianUs / peer.medianUs);
  }
  std::fflush(stdout);
}

// ---- keyword update ----

std::uint32_t g_random = 12345;
std::uint32_t Next() { return g_random = g_random * 1664525u + 1013904223u; }

// A JSON array of 1,000 keywords of 8 to 20 letters each, ASCII but for one
// keyword in ten, which has one accented letter at a random place.
std::string KeywordArray() {
  static const char* const kAccented[] = {"\xc3\xa9", "\xc3\xa8", "\xc3\xbc", "\xc3\xb6", "\xc3\xb1", "\xc3\xa0"};
  std::string out = "[";
  for (int i = 0; i < 1000; ++i) {
    if (i) out += ',';
    out += '"';
    const int length = 8 + static_cast<int>((Next() >> 16) % 13);
    const int accented = i % 10 == 0 ? static_cast<int>((Next() >> 16) % length) : -1;
    for (int k = 0; k < length; ++k) {
      if (k == accented) {
        out += kAccented[(Next() >> 16) % (sizeof(kAccented) / sizeof(kAccented[0]))];
      } else {
        out += static_cast<char>('a' + (Next() >> 16) % 26);
      }
    }
    out += '"';
  }
  out += ']';
  return out;
}

void UpdateCases(UpdateFn update) {
  const std::string text = KeywordArray();
  Compare("update 1,000 keywords", {"UpdateUnsupportVGA", [&] { update(text.c_str()); }},
          {{"rapidjson Document::Parse", [&] {
              rapidjson::Document document;
              document.Parse(text.c_str());
              if (document.HasParseError()) std::printf("unexpected parse error\n");
            }}});
  update(R"(["g31","g41","q35","express","r5","m430"])");
}

// ---- probe ----

const wchar_t* const kAdapterNames[] = {L"NVIDIA GeForce GTX 1650",    L"Intel(R) UHD Graphics 630",
                                        L"AMD Radeon(TM) Graphics",    L"Intel(R) Iris(R) Xe Graphics",
                                        L"NVIDIA GeForce RTX 3060",    L"Contr\u00f4leur vid\u00e9o g\u00e9n\u00e9rique",
                                        L"AMD Radeon RX 6600 XT",      L"Remote Display Adapter (Microsoft)"};

HANDLE OpenAppend(const std::wstring& path) {
  return CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

void RawAppend(HANDLE file, const std::string& line) {
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

void ProbeCases(ProbeFn probe, DxgiStandinApi& standin, CreateFactoryFn create, HANDLE raw) {
  char name[501] = {};
  bool flag = false;
  standin.Reset();
  probe(name, &flag);
  const GUID iid = standin.Record().factoryIid;  // the interface the module asks for here
  const std::string start = "[2024/01/05 09:03:07:INFO:mirelplayer_wrapper.cpp(159)] GetDiscreteGraphicsInfo start\n";
  const std::string named = "[2024/01/05 09:03:07:INFO:mirelplayer_wrapper.cpp(189)] EnumAdapters name:NVIDIA GeForce\n";
  for (int adapters : {1, 4, 16}) {
    standin.Reset();
    for (int i = 0; i < adapters; ++i) standin.AddAdapter(kAdapterNames[i % 8], 0x10DE, 0x1000u + i, S_OK);
    const auto clear = [&] { standin.ClearRecord(); };
    const std::string label = "probe " + std::to_string(adapters) + (adapters == 1 ? " adapter" : " adapters");
    Compare(label.c_str(), {"GetDiscreteGraphicsInfo", [&] { probe(name, &flag); }, clear},
            {{"enumeration + raw append per line",
              [&] {
                RawAppend(raw, start);
                IDXGIFactory1* factory = nullptr;
                if (FAILED(create(iid, reinterpret_cast<void**>(&factory)))) return;
                IDXGIAdapter1* adapter = nullptr;
                for (UINT i = 0; factory->EnumAdapters1(i, &adapter) == S_OK; ++i) {
                  DXGI_ADAPTER_DESC desc;
                  adapter->GetDesc(&desc);
                  RawAppend(raw, named);
                  adapter->Release();
                }
                factory->Release();
              },
              clear}});
    if (standin.Record().objectsLive != 0) std::printf("  (unexpected: stand-in objects left alive)\n");
  }
  standin.Reset();
}

// ---- one log line ----

void LogCases(HANDLE raw) {
  const std::string line = "[2024/01/05 09:03:07:INFO:mirelplayer_wrapper.cpp(159)] GetDiscreteGraphicsInfo start\n";
  Compare("log line", {"MIREL_LOG, narrow text",
                       [] { MIREL_LOG(mirel::Severity::Info, "mirelplayer_wrapper.cpp", 159) << "GetDiscreteGraphicsInfo start"; }},
          {{"raw WriteFile, append handle", [&] { RawAppend(raw, line); }}});
  const std::string wide = "[2024/01/05 09:03:07:INFO:mirelplayer_wrapper.cpp(189)] EnumAdapters name:Contr\xc3\xb4leur "
                           "vid\xc3\xa9o g\xc3\xa9n\xc3\xa9rique\n";
  Compare("log line, accented name", {"MIREL_LOG, wide text", [] {
                                        MIREL_LOG(mirel::Severity::Info, "mirelplayer_wrapper.cpp", 189)
                                            << "EnumAdapters name:" << mirel::WideText(u"Contr\u00f4leur vid\u00e9o g\u00e9n\u00e9rique");
                                      }},
          {{"raw WriteFile, append handle", [&] { RawAppend(raw, wide); }}});
}

// ---- loading ----

void LoadCases(const std::wstring& minimalDll) {
  const auto cycle = [](const wchar_t* path) {
    return [path] {
      HMODULE module = LoadLibraryW(path);
      if (!module) {
        std::printf("cannot load %ls\n", path);
        return;
      }
      FreeLibrary(module);
    };
  };
  Compare("LoadLibrary + FreeLibrary", {"mirelplayer_wrapper.dll", cycle(L"mirelplayer_wrapper.dll")},
          {{"minimal DLL", cycle(minimalDll.c_str())}});
}

int Child(const std::wstring& bin) {
  std::printf("all times per call; ratios are subject / floor or peer (below 1 is faster)\n");
  PrintHeader();
  // Before anything keeps the module loaded.
  LoadCases(bin + L"bench_minimal.dll");

  HMODULE dll = LoadLibraryW(L"mirelplayer_wrapper.dll");
  auto probe = dll ? wincheck::GetExport<ProbeFn>(dll, "GetDiscreteGraphicsInfo") : nullptr;
  auto update = dll ? wincheck::GetExport<UpdateFn>(dll, "UpdateUnsupportVGA") : nullptr;
  HMODULE dxgi = GetModuleHandleW(L"dxgi.dll");
  auto create = dxgi ? wincheck::GetExport<CreateFactoryFn>(dxgi, "CreateDXGIFactory1") : nullptr;
  DxgiStandinApi standin;
  if (!probe || !update || !create || !standin.Load(dxgi)) {
    std::printf("the module or the stand-in dxgi.dll is missing (WINEDLLOVERRIDES=dxgi=n,b)\n");
    return 2;
  }
  HANDLE raw = OpenAppend(probe::ExeDir() + L"raw-lines.log");
  if (raw == INVALID_HANDLE_VALUE) {
    std::printf("cannot open the raw log\n");
    return 2;
  }
  UpdateCases(update);
  ProbeCases(probe, standin, create, raw);
  LogCases(raw);
  CloseHandle(raw);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string first = argc > 1 ? argv[1] : "";
  if (first == "--child") {
    if (argc > 3 && std::string(argv[2]) == "brief") {
      g_settings.batchSeconds = 0.002;
      g_settings.rounds = 3;
    }
    if (argc > 4) g_settings.only = argv[4];
    return Child(probe::Widen(argc > 3 ? argv[3] : "") + L"\\");
  }
  // The copy runs in a fresh folder with the module, the SDK and the stand-in
  // beside it; the peers' DLLs stay here in bin.
  probe::RunOptions options;
  options.timeoutMs = 3600000;
  // "--only LABEL" runs only the cases whose label starts with LABEL.
  std::wstring mode = L"full";
  std::string only;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--brief") mode = L"brief";
    if (arg == "--only" && i + 1 < argc) only = argv[++i];
  }
  std::wstring bin = probe::ExeDir();
  bin.pop_back();  // a backslash before the closing quote would escape it
  std::wstring args = mode + L" \"" + bin + L"\"";
  if (!only.empty()) args += L" \"" + probe::Widen(only) + L"\"";
  return probe::RunInFreshFolder(L"wine-bench", args, options);
}
