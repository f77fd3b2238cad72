// Drives the stand-in dxgi.dll directly, as the module will: its adapters and
// failures come out as set, and its record counts every call and reference,
// including the faults (over-release, use after release) it exists to expose.
#include <dxgi1_6.h>
#include <windows.h>

#include <string>
#include <vector>

#include "dxgi_standin.h"
#include "probe_support.h"
#include "wincheck.h"

namespace {

using CreateFactoryFn = HRESULT(WINAPI*)(REFIID, void**);

// Filled by Load in main and shared by all the tests. The adapters, scripted failures and counters
// live in the DLL, so each test starts with Reset.
DxgiStandinApi g_api;
CreateFactoryFn g_create = nullptr;

// Copies no more than DXGI_STANDIN_MAX_RECORDED values, so a call count larger than that does not
// read past the recorded array.
std::vector<UINT> List(const UINT* values, UINT count) {
  return std::vector<UINT>(values, values + (count < DXGI_STANDIN_MAX_RECORDED ? count : DXGI_STANDIN_MAX_RECORDED));
}

// The caller owns the reference and must release it. A failed CHECK does not end the test, so
// callers look for null themselves. The cast from void* holds just for an iid whose interface is
// IDXGIFactory1 or derives from it.
IDXGIFactory1* NewFactory(REFIID iid) {
  void* out = reinterpret_cast<void*>(1);
  const HRESULT hr = g_create(iid, &out);
  CHECK(hr == S_OK);
  return static_cast<IDXGIFactory1*>(out);
}

void EnumeratesWhatWasSet() {
  g_api.Reset();
  g_api.AddAdapter(L"NVIDIA GeForce GTX 1650", 0x10DE, 0x1F82, S_OK);
  g_api.AddAdapter(L"Intel(R) UHD Graphics 630", 0x8086, 0x3E92, S_OK);

  IDXGIFactory1* factory = NewFactory(__uuidof(IDXGIFactory1));
  if (!CHECK(factory != nullptr)) return;
  const struct {
    const char* name;
    const wchar_t* description;
    UINT vendor;
    UINT device;
  } want[] = {{"index 0", L"NVIDIA GeForce GTX 1650", 0x10DE, 0x1F82},
              {"index 1", L"Intel(R) UHD Graphics 630", 0x8086, 0x3E92}};
  for (UINT i = 0; i < 2; ++i) {
    probe::ScopedCase c(want[i].name);
    IDXGIAdapter1* adapter = reinterpret_cast<IDXGIAdapter1*>(1);
    if (!CHECK(factory->EnumAdapters1(i, &adapter) == S_OK) || !CHECK(adapter != nullptr)) continue;
    DXGI_ADAPTER_DESC desc;
    // Filled with a pattern so that a field GetDesc leaves unwritten does not pass for a zero or
    // an empty string.
    std::memset(&desc, 0x55, sizeof desc);
    CHECK(adapter->GetDesc(&desc) == S_OK);
    CHECK(std::wstring(desc.Description) == want[i].description);
    const size_t len = std::wstring(want[i].description).size();
    // Index len is the terminator, so the junk starts one further: the first name has 23
    // characters, the NUL is at 23 and a Z must be at 24. Code that reads the whole array instead
    // of stopping at the NUL would pick it up.
    CHECK(desc.Description[len + 1] == L'Z');  // junk after the terminator
    CHECK(desc.VendorId == want[i].vendor);
    CHECK(desc.DeviceId == want[i].device);
    CHECK(adapter->Release() == 0);
  }
  // Starts as a non-null junk value, so the null check below proves that the failing call wrote
  // the pointer.
  IDXGIAdapter1* past = reinterpret_cast<IDXGIAdapter1*>(1);
  CHECK(factory->EnumAdapters1(2, &past) == DXGI_ERROR_NOT_FOUND);
  CHECK(past == nullptr);
  CHECK(factory->Release() == 0);

  const DxgiStandinRecord r = g_api.Record();
  CHECK(r.factoryCalls == 1);
  CHECK(IsEqualGUID(r.factoryIid, __uuidof(IDXGIFactory1)));
  CHECK(List(r.enumIndexes, r.enumCalls) == (std::vector<UINT>{0, 1, 2}));
  CHECK(List(r.descIndexes, r.descCalls) == (std::vector<UINT>{0, 1}));
  // One factory and two adapters. The call with index 2 is recorded among the enumerations but
  // makes no object.
  CHECK(r.objectsMade == 3);
  CHECK(r.objectsLive == 0);
  CHECK(r.releaseCalls == 3);
  CHECK(r.overReleases == 0 && r.callsOnReleased == 0 && r.unexpectedCalls == 0);
}

void FailuresComeOutAsSet() {
  struct Case {
    const char* name;
    HRESULT factoryResult;
    bool leave;
  };
  const Case cases[] = {
      {"factory fails, nothing left", E_FAIL, false},
      {"factory fails, object left", DXGI_ERROR_UNSUPPORTED, true},
  };
  for (const Case& c : cases) {
    probe::ScopedCase sc(c.name);
    g_api.Reset();
    // With leave set, the call reports failure and still hands out an object, which a caller that
    // looks at the result alone would leak.
    g_api.FailFactory(c.factoryResult, c.leave);
    void* out = reinterpret_cast<void*>(1);
    CHECK(g_create(__uuidof(IDXGIFactory2), &out) == c.factoryResult);
    CHECK((out != nullptr) == c.leave);
    CHECK(g_api.Record().objectsLive == (c.leave ? 1u : 0u));
    // The left object carries a reference in spite of the failed result; without this release
    // objectsLive would stay at 1.
    if (out) static_cast<IUnknown*>(out)->Release();
    CHECK(g_api.Record().objectsLive == 0);
    CHECK(IsEqualGUID(g_api.Record().factoryIid, __uuidof(IDXGIFactory2)));
  }

  probe::ScopedCase sc("GetDesc result and enumeration end");
  g_api.Reset();
  g_api.AddAdapter(L"Failing", 0x1414, 0x8C, E_FAIL);
  g_api.AddAdapter(L"Beyond the end", 1, 2, S_OK);
  // Cuts the enumeration at index 1 with an error other than DXGI_ERROR_NOT_FOUND, although a
  // second adapter was added.
  g_api.EndEnumeration(1, E_OUTOFMEMORY);
  IDXGIFactory1* factory = NewFactory(__uuidof(IDXGIFactory1));
  if (!factory) return;
  IDXGIAdapter1* adapter = nullptr;
  CHECK(factory->EnumAdapters1(0, &adapter) == S_OK);
  if (adapter) {
    DXGI_ADAPTER_DESC desc = {};
    CHECK(adapter->GetDesc(&desc) == E_FAIL);
    CHECK(std::wstring(desc.Description) == L"Failing");  // filled all the same
    adapter->Release();
  }
  IDXGIAdapter1* second = reinterpret_cast<IDXGIAdapter1*>(1);
  CHECK(factory->EnumAdapters1(1, &second) == E_OUTOFMEMORY);
  CHECK(second == nullptr);
  factory->Release();
  CHECK(g_api.Record().objectsLive == 0);

  void* out = reinterpret_cast<void*>(1);
  CHECK(g_create(__uuidof(IDXGIAdapter), &out) == E_NOINTERFACE);
  CHECK(out == nullptr);
}

void RecordsFaultsOfTheCaller() {
  g_api.Reset();
  g_api.AddAdapter(L"Adapter", 1, 2, S_OK);
  IDXGIFactory1* factory = NewFactory(__uuidof(IDXGIFactory1));
  if (!factory) return;
  IDXGIAdapter1* adapter = nullptr;
  CHECK(factory->EnumAdapters1(0, &adapter) == S_OK);
  if (!adapter) return;
  IDXGIAdapter* base = nullptr;
  // Both pointers share one reference count: 1 from the enumeration, 2 after this query, 3 after
  // AddRef, then down to 0 over three releases, one of them through base.
  CHECK(adapter->QueryInterface(__uuidof(IDXGIAdapter), reinterpret_cast<void**>(&base)) == S_OK);
  CHECK(adapter->AddRef() == 3);
  CHECK(adapter->Release() == 2);
  CHECK(base->Release() == 1);
  CHECK(adapter->Release() == 0);
  DXGI_ADAPTER_DESC desc;
  CHECK(FAILED(adapter->GetDesc(&desc)));  // use after release
  CHECK(adapter->Release() == 0);          // one release too many
  IDXGIAdapter* old = nullptr;
  CHECK(factory->EnumAdapters(0, &old) == E_NOTIMPL);

  DxgiStandinRecord r = g_api.Record();
  CHECK(r.queryInterfaceCalls == 1);
  CHECK(r.addRefCalls == 2);  // one by QueryInterface
  // Three releases that balance the references and the one too many, which counts here as well as
  // in overReleases but not in callsOnReleased.
  CHECK(r.releaseCalls == 4);
  CHECK(r.callsOnReleased == 1);
  CHECK(r.overReleases == 1);
  CHECK(r.unexpectedCalls == 1);
  CHECK(r.objectsLive == 1);  // the factory

  // A clear keeps the set-up and a leak in view; a reset drops the adapters.
  g_api.ClearRecord();
  // The call counters are back at zero, while the factory, still held, goes on being counted as
  // live.
  r = g_api.Record();
  CHECK(r.objectsLive == 1 && r.releaseCalls == 0 && r.enumCalls == 0);
  IDXGIAdapter1* again = nullptr;
  CHECK(factory->EnumAdapters1(0, &again) == S_OK);
  if (again) again->Release();
  factory->Release();
  CHECK(g_api.Record().objectsLive == 0);
  // Comes after the factory's release, so nothing made under the old set-up is still held when it
  // is dropped.
  g_api.Reset();
  factory = NewFactory(__uuidof(IDXGIFactory1));
  if (!factory) return;
  CHECK(factory->EnumAdapters1(0, &again) == DXGI_ERROR_NOT_FOUND);
  factory->Release();
}

// IDXGIFactory6 walks the scripted order (else the enumeration's), refuses what
// a real factory refuses, and is missing when scripted so.
void AnswersTheGpuPreference() {
  g_api.Reset();
  g_api.AddAdapter(L"AMD Radeon(TM) Graphics", 0x1002, 0x1638, S_OK);
  g_api.AddAdapter(L"NVIDIA GeForce RTX 3060 Laptop GPU", 0x10DE, 0x2520, S_OK);
  // Adapter indexes in the order they are to be handed out: the second one added comes first.
  const UINT highPerformance[] = {1, 0};
  g_api.GpuPreference(DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE, highPerformance, 2);

  IDXGIFactory1* factory = NewFactory(__uuidof(IDXGIFactory1));
  if (!CHECK(factory != nullptr)) return;
  IDXGIFactory6* f6 = reinterpret_cast<IDXGIFactory6*>(1);
  if (!CHECK(factory->QueryInterface(__uuidof(IDXGIFactory6), reinterpret_cast<void**>(&f6)) == S_OK) ||
      !CHECK(f6 != nullptr)) {
    factory->Release();
    return;
  }
  // Collects the LUID low parts in the order the adapters come, up to the first result that is not
  // S_OK, which must be the regular end with a null pointer. The bound of 8 keeps a walk that
  // never ends from looping forever.
  auto walk = [&](DXGI_GPU_PREFERENCE preference) {
    std::vector<UINT> luids;
    for (UINT i = 0; i < 8; ++i) {
      IDXGIAdapter1* adapter = reinterpret_cast<IDXGIAdapter1*>(1);
      const HRESULT hr = f6->EnumAdapterByGpuPreference(i, preference, __uuidof(IDXGIAdapter1),
                                                        reinterpret_cast<void**>(&adapter));
      if (hr != S_OK) {
        CHECK(hr == DXGI_ERROR_NOT_FOUND && adapter == nullptr);
        break;
      }
      DXGI_ADAPTER_DESC desc;
      std::memset(&desc, 0x55, sizeof desc);
      CHECK(adapter->GetDesc(&desc) == S_OK);
      luids.push_back(desc.AdapterLuid.LowPart);
      CHECK(adapter->Release() == 0);
    }
    return luids;
  };
  // The low part is 0x1000 plus the index at which the adapter was added, so 0x1001 first means
  // the scripted order {1, 0} was followed.
  CHECK((walk(DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE) == std::vector<UINT>{0x1001, 0x1000}));
  CHECK((walk(DXGI_GPU_PREFERENCE_MINIMUM_POWER) == std::vector<UINT>{0x1000, 0x1001}));  // not scripted
  void* out = reinterpret_cast<void*>(1);
  // 7 is not a value of the enumeration, so the preference is refused even though index 0 exists.
  CHECK(f6->EnumAdapterByGpuPreference(0, static_cast<DXGI_GPU_PREFERENCE>(7), __uuidof(IDXGIAdapter1), &out) ==
            E_INVALIDARG &&
        out == nullptr);
  out = reinterpret_cast<void*>(1);
  CHECK(f6->EnumAdapterByGpuPreference(0, DXGI_GPU_PREFERENCE_UNSPECIFIED, __uuidof(IDXGIFactory1), &out) ==
            E_NOINTERFACE &&
        out == nullptr);
  // One reference is left because f6 came from QueryInterface on the same object, so factory is
  // still valid for its own release.
  CHECK(f6->Release() == 1);
  CHECK(factory->Release() == 0);
  DxgiStandinRecord r = g_api.Record();
  CHECK(r.preferenceCalls == 8);  // two adapters and the end, twice, and the two refusals
  CHECK(r.objectsLive == 0 && r.overReleases == 0 && r.callsOnReleased == 0 && r.unexpectedCalls == 0);

  // Set before the next factory is made. IDXGIFactory6 is then refused while IDXGIFactory2 is
  // still granted, as on a system whose DXGI predates the newer interface.
  g_api.Misbehave(DXGI_STANDIN_NO_FACTORY6, 0, 0);
  factory = NewFactory(__uuidof(IDXGIFactory1));
  if (!CHECK(factory != nullptr)) return;
  out = reinterpret_cast<void*>(1);
  CHECK(factory->QueryInterface(__uuidof(IDXGIFactory6), &out) == E_NOINTERFACE && out == nullptr);
  out = reinterpret_cast<void*>(1);
  CHECK(factory->QueryInterface(__uuidof(IDXGIFactory2), &out) == S_OK && out != nullptr);
  if (out) static_cast<IUnknown*>(out)->Release();
  CHECK(factory->Release() == 0);
  CHECK(g_api.Record().objectsLive == 0);
}

}  // namespace

int main() {
  HMODULE dxgi = LoadLibraryW((probe::ExeDir() + L"dxgi-standin\\dxgi.dll").c_str());
  if (!CHECK(dxgi != nullptr) || !CHECK(g_api.Load(dxgi))) return wincheck::Finish("dxgi_standin_test");
  g_create = wincheck::GetExport<CreateFactoryFn>(dxgi, "CreateDXGIFactory1");
  if (!CHECK(g_create != nullptr)) return wincheck::Finish("dxgi_standin_test");

  EnumeratesWhatWasSet();
  FailuresComeOutAsSet();
  RecordsFaultsOfTheCaller();
  AnswersTheGpuPreference();
  return wincheck::Finish("dxgi_standin_test");
}
