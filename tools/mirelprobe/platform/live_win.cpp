#include <windows.h>

#include <dxgi1_6.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core_interface.h"
#include "live.h"
#include "second_opinion.h"
#include "win_text.h"

namespace mirelprobe {

namespace {

using GetDiscreteGraphicsInfoFn = bool(__cdecl*)(char*, bool*);
using UpdateUnsupportVgaFn = void(__cdecl*)(const char*);

#ifndef MIRELPROBE_VERSION
#define MIRELPROBE_VERSION "0"
#endif

// By value, so no GUID library needs linking: CheckInterfaceSupport reports the
// user-mode driver version for IDXGIDevice.
constexpr GUID kIidDxgiDevice = {0x54ec77fa, 0x1377, 0x44e6, {0x8c, 0x32, 0x88, 0xfd, 0x5f, 0x44, 0xc8, 0x4c}};

// A proxy DXGI may never end its enumeration; the context pass stops here.
constexpr UINT kMaxContextAdapters = 256;

constexpr GUID kIidDxgiFactory6 = {0xc1b6694f, 0xff09, 0x44a9, {0xb0, 0x3c, 0x77, 0x90, 0x0a, 0x0a, 0x1d, 0x17}};
constexpr GUID kIidDxgiAdapter1 = {0x29038f61, 0x3839, 0x4626, {0x91, 0xfd, 0x08, 0x68, 0x79, 0x01, 0x1a, 0x05}};

// One order of the system's preference, each adapter named by its LUID and matched
// to the enumeration by the LUIDs of the context pass.
PreferenceOrder WalkPreference(IDXGIFactory6* factory, DXGI_GPU_PREFERENCE preference, const Machine& m) {
  PreferenceOrder order;
  order.endResult = S_OK;  // the bound was reached
  for (UINT index = 0; index < kMostPreferenceAdapters; ++index) {
    mirel::ComPtr<IDXGIAdapter1> adapter;
    const HRESULT hr = factory->EnumAdapterByGpuPreference(index, preference, kIidDxgiAdapter1, adapter.OutVoid());
    if (hr != S_OK || !adapter) {
      order.endResult = hr;
      break;
    }
    DXGI_ADAPTER_DESC desc;
    std::memset(&desc, 0, sizeof desc);
    if (adapter->GetDesc(&desc) < 0) continue;
    PreferenceEntry e;
    e.luidLow = desc.AdapterLuid.LowPart;
    e.luidHigh = desc.AdapterLuid.HighPart;
    for (const AdapterContext& c : m.context) {
      if (c.luidLow == e.luidLow && c.luidHigh == e.luidHigh) {
        e.hasIndex = true;
        e.index = c.index;
        break;
      }
    }
    order.adapters.push_back(e);
  }
  return order;
}

// Asked of the context pass's factory: the DLL itself never asks for IDXGIFactory6.
void GatherPreference(IDXGIFactory1* factory, Machine& m) {
  mirel::ComPtr<IDXGIFactory6> f6;
  const HRESULT hr = factory->QueryInterface(kIidDxgiFactory6, f6.OutVoid());
  if (FAILED(hr) || !f6) {
    m.preference.state = GpuPreference::State::NoInterface;
    m.preference.queryResult = hr;
    return;
  }
  m.preference.highPerformance = WalkPreference(f6.Get(), DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE, m);
  m.preference.minimumPower = WalkPreference(f6.Get(), DXGI_GPU_PREFERENCE_MINIMUM_POWER, m);
  m.preference.state = GpuPreference::State::Recorded;
}

std::wstring FolderOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool OnSearchPath(const wchar_t* name) {
  wchar_t found[MAX_PATH];
  return SearchPathW(nullptr, name, nullptr, MAX_PATH, found, nullptr) != 0;
}

// Why LoadLibrary failed, as far as the files show it: the DLL itself, or one of
// the imports it needs, neither beside it nor on the search path.
std::string LoadFailure(const std::wstring& path, DWORD code) {
  const std::string dll = Utf8(path.c_str());
  const std::string system = SystemMessage(code);
  if (!Exists(path)) return "cannot load " + dll + ": there is no such file (" + system + ")";
  const std::wstring folder = FolderOf(path);
  std::string missing;
  for (const wchar_t* dependency : {L"MirelPlayer.dll", L"dxgi.dll"}) {
    if (Exists(folder + dependency) || OnSearchPath(dependency)) continue;
    missing += (missing.empty() ? "" : " and ") + Utf8(dependency);
  }
  if (!missing.empty()) {
    return "cannot load " + dll + ": it needs " + missing + ", found neither beside it nor on the search path (" +
           system + ")";
  }
  return "cannot load " + dll + " (" + system + "; MirelPlayer.dll and dxgi.dll are there, so a DLL they import "
         "may be missing)";
}

// "1.0.0.0" from the version resource; empty when there is none.
std::string FileVersionOf(HMODULE module) {
  std::wstring path(MAX_PATH, L'\0');
  const DWORD n = GetModuleFileNameW(module, &path[0], static_cast<DWORD>(path.size()));
  if (n == 0 || n >= path.size()) return {};
  path.resize(n);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  if (size == 0) return {};
  std::string data(size, '\0');
  if (!GetFileVersionInfoW(path.c_str(), 0, size, &data[0])) return {};
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(&data[0], L"\\", reinterpret_cast<void**>(&info), &length) || !info ||
      length < sizeof(VS_FIXEDFILEINFO)) {
    return {};
  }
  return std::to_string(HIWORD(info->dwFileVersionMS)) + "." + std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
         std::to_string(HIWORD(info->dwFileVersionLS)) + "." + std::to_string(LOWORD(info->dwFileVersionLS));
}

std::string UtcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  if (gmtime_s(&utc, &now) != 0) return {};
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return buf;
}

// A pass of its own for what the assessment does not read: memory sizes, LUID and
// the driver version. Each is kept only for an adapter the enumeration described
// alike, so a machine that changed in between gets no context rather than a wrong one.
void GatherContext(const GUID& factoryInterface, Machine& m) {
  mirel::ComPtr<IDXGIFactory1> factory;
  if (CreateDXGIFactory1(factoryInterface, factory.OutVoid()) < 0 || !factory) return;
  for (UINT index = 0; index < kMaxContextAdapters; ++index) {
    mirel::ComPtr<IDXGIAdapter1> adapter;
    if (factory->EnumAdapters1(index, adapter.Out()) != S_OK || !adapter) break;
    DXGI_ADAPTER_DESC desc;
    std::memset(&desc, 0, sizeof desc);
    if (adapter->GetDesc(&desc) < 0) continue;
    const AdapterRecord* record = nullptr;
    for (const AdapterRecord& r : m.enumeration.records) {
      if (r.index == index) record = &r;
    }
    if (!record || record->vendorId != desc.VendorId || record->deviceId != desc.DeviceId) continue;
    AdapterContext c;
    c.index = index;
    c.dedicatedVideoMemory = desc.DedicatedVideoMemory;
    c.dedicatedSystemMemory = desc.DedicatedSystemMemory;
    c.sharedSystemMemory = desc.SharedSystemMemory;
    c.luidLow = desc.AdapterLuid.LowPart;
    c.luidHigh = desc.AdapterLuid.HighPart;
    LARGE_INTEGER version;
    version.QuadPart = 0;
    const HRESULT hr = adapter->CheckInterfaceSupport(kIidDxgiDevice, &version);
    if (SUCCEEDED(hr)) {
      c.hasDriverVersion = true;
      c.driverVersion = static_cast<std::uint64_t>(version.QuadPart);
    } else {
      c.hasDriverResult = true;
      c.driverResult = static_cast<std::int32_t>(hr);
    }
    m.context.push_back(c);
  }
  GatherPreference(factory.Get(), m);
}

// The DLL that sits beside this program, not one found on the search path.
std::wstring DllBesideProgram() { return ProgramFolder() + L"mirelplayer_wrapper.dll"; }

class Library {
 public:
  explicit Library(HMODULE module) : module_(module) {}
  ~Library() {
    if (module_) FreeLibrary(module_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  HMODULE get() const { return module_; }

 private:
  HMODULE module_;
};

template <class F>
F Export(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

const char* InterfaceName(const GUID& id) {
  if (mirel::SameGuid(id, mirel::IID_IDXGIFactory1)) return "IDXGIFactory1";
  if (mirel::SameGuid(id, mirel::IID_IDXGIFactory2)) return "IDXGIFactory2";
  return "";
}

// The same enumeration the probe runs, without its log lines (the DLL writes its own).
Machine Enumerate() {
  Machine m;
  mirel::EnumerationReport& report = m.enumeration;
  const GUID* factoryInterface = nullptr;
  try {
    const mirel::SystemVersionInfo& system = mirel::TheSystemVersionInfo();
    m.windows = {true, system.major, system.minor, system.build};
    factoryInterface = &mirel::FactoryInterfaceFor(system.version);
    m.factoryInterface = InterfaceName(*factoryInterface);
    mirel::EnumerateAdapters(*factoryInterface, report, mirel::EnumerationLog::Off);
  } catch (...) {
    report.outcome = mirel::EnumerationOutcome::Interrupted;
  }
  switch (report.outcome) {
    case mirel::EnumerationOutcome::FactoryFailed:
      break;
    case mirel::EnumerationOutcome::NotRun:  // not left by the catch above
    case mirel::EnumerationOutcome::Interrupted:
      // The DLL answers "<unknown>" then; what came before the exception is not shown.
      report.outcome = mirel::EnumerationOutcome::Interrupted;
      report.records.clear();
      report.descFailures.clear();
      break;
    case mirel::EnumerationOutcome::Completed:
      m.hasEndResult = true;
      GatherContext(*factoryInterface, m);
      break;
  }
  m.capturedAt = UtcNow();
  m.toolVersion = MIRELPROBE_VERSION;
  return m;
}

}  // namespace

bool LiveSupported() { return true; }

LiveRun RunLive(const std::string* keywordText) {
  LiveRun run;
  const std::wstring path = DllBesideProgram();
  run.dllPath = Utf8(path.c_str());
  // Its imports (MirelPlayer.dll) are looked up in its own folder too.
  Library dll(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  if (!dll.get()) {
    run.error = LoadFailure(path, GetLastError());
    return run;
  }
  const auto probe = Export<GetDiscreteGraphicsInfoFn>(dll.get(), "GetDiscreteGraphicsInfo");
  const auto update = Export<UpdateUnsupportVgaFn>(dll.get(), "UpdateUnsupportVGA");
  if (!probe || (keywordText && !update)) {
    run.error = run.dllPath + " has no export " + (probe ? "UpdateUnsupportVGA" : "GetDiscreteGraphicsInfo");
    return run;
  }
  if (keywordText) update(keywordText->c_str());

  // Zero-filled and longer than the most the DLL may write: the name ends at the first NUL.
  char name[mirel::kLongestReportedName + 1] = {};
  bool unsupported = false;
  run.verdict.discrete = probe(name, &unsupported);
  run.verdict.unsupported = unsupported;
  run.verdict.name.assign(name, strnlen(name, sizeof name));
  run.verdict.nameWritten = !run.verdict.name.empty();

  run.machine = Enumerate();
  run.machine.dllFileVersion = FileVersionOf(dll.get());
  run.ok = true;
  return run;
}

std::vector<std::string> CommandLineArgs(int, char**) {
  struct Argv {
    wchar_t** items;
    ~Argv() {
      if (items) LocalFree(items);
    }
  };
  std::vector<std::string> args;
  int count = 0;
  const Argv wide{CommandLineToArgvW(GetCommandLineW(), &count)};
  for (int i = 1; wide.items && i < count; ++i) args.push_back(Utf8(wide.items[i]));
  return args;
}

namespace {
UINT g_consoleCodePage = 0;
void RestoreConsoleCodePage() { SetConsoleOutputCP(g_consoleCodePage); }
}  // namespace

void PrepareOutput() {
  // UTF-8 for this run only: the console keeps its code page after the program ends.
  g_consoleCodePage = GetConsoleOutputCP();
  if (g_consoleCodePage != 0 && g_consoleCodePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
    std::atexit(RestoreConsoleCodePage);
  }
  _setmode(_fileno(stdin), _O_BINARY);  // a keyword file on standard input is read byte for byte
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

unsigned TerminalWidth(bool standardError) {
  // Only a console answers; a pipe or file is no terminal.
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(GetStdHandle(standardError ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE), &info)) return 0;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns >= 40 ? static_cast<unsigned>(columns) : 80;
}

}  // namespace mirelprobe
