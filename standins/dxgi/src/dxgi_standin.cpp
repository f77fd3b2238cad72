// dxgi.dll of our own for the Windows tests: CreateDXGIFactory1 hands out a
// factory whose adapters and failures the test sets, and every call the code
// under test makes is counted. Objects are kept (not freed) when their count
// reaches zero, so a call on a released object or a release past zero is
// recorded instead of crashing; DxgiStandinReset / ClearRecord free them.
// Every export and every method runs under one process-wide recursive lock, so
// callers on several threads see whole calls and a record that adds up.
#include <dxgi1_6.h>
#include <windows.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <new>
#include <vector>

#include "dxgi_standin.h"

namespace {

// 31.0.101.4500 for adapter 0, then one more in the last part per index.
constexpr ULONGLONG kDriverVersionBase = 31ull << 48 | 0ull << 32 | 101ull << 16 | 4500ull;

// One scripted adapter. DxgiStandinAddAdapter fills it and GetDesc reads it; its place in
// State::adapters is the index that callers enumerate.
struct AdapterSetup {
  WCHAR description[128];
  UINT vendorId;
  UINT deviceId;
  HRESULT descResult;
  bool fullField;  // GetDesc leaves no terminator
};

// Made while the stand-in loads, before any of its exports can be called.
class Lock {
 public:
  // A critical section may be entered again by the thread that holds it. QueryInterface relies on
  // this: it holds the lock while DoAddRef takes it once more.
  Lock() { InitializeCriticalSection(&section_); }
  ~Lock() { DeleteCriticalSection(&section_); }
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;
  void Enter() { EnterCriticalSection(&section_); }
  void Leave() { LeaveCriticalSection(&section_); }

 private:
  CRITICAL_SECTION section_;
};

Lock g_lock;

// Holds the lock for a scope, so early error returns and a caught bad_alloc give it back too.
class Guard {
 public:
  Guard() { g_lock.Enter(); }
  ~Guard() { g_lock.Leave(); }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
};

// Declared ahead because Counted writes to the record, while State, which holds the record, needs
// Counted complete enough to own.
DxgiStandinRecord& Rec();
// What Release returns: the count left, or the made-up value a misbehaving DXGI answers with.
ULONG ReleaseAnswer(ULONG left);

// count is the number of calls before this one and so the slot to fill. Past the limit the value
// is dropped, but the caller still raises its counter, so the total stays right when the list is
// full.
void Append(UINT* list, UINT count, UINT value) {
  if (count < DXGI_STANDIN_MAX_RECORDED) list[count] = value;
}

// Reference counting and the released-object checks shared by both kinds.
class Counted {
 public:
  // Virtual because State::objects deletes adapters and factories through this base.
  virtual ~Counted() = default;
  bool Dead() const { return refs_ == 0; }

 protected:
  // AddRef and Release of both kinds: serialised here.
  ULONG DoAddRef() {
    Guard guard;
    ++Rec().addRefCalls;
    // A released object is not revived: the count stays at zero and the call goes into the record.
    if (refs_ == 0) {
      ++Rec().callsOnReleased;
      return 0;
    }
    return ++refs_;
  }
  ULONG DoRelease() {
    Guard guard;
    ++Rec().releaseCalls;
    // Stops before the subtraction, since an unsigned count would wrap from 0 to its largest value
    // and the object would look alive again.
    if (refs_ == 0) {
      ++Rec().overReleases;
      return 0;
    }
    // Reached once per object, on the step from 1 to 0, so objectsLive falls once. The memory
    // stays until FreeReleased.
    if (--refs_ == 0) --Rec().objectsLive;
    // Only the answer can be made up, not the count: with an odd value of 7 set, the last Release
    // returns 7 while refs_ is 0 and the object counts as released.
    return ReleaseAnswer(refs_);
  }
  // True when the object may be used; a call on a released one is recorded.
  bool Usable() const {
    // Takes no lock itself; the interface methods that call it already hold a Guard.
    if (refs_ > 0) return true;
    ++Rec().callsOnReleased;
    return false;
  }
  // The methods that only report themselves are serialised here.
  static HRESULT Unexpected() {
    Guard guard;
    ++Rec().unexpectedCalls;
    return E_NOTIMPL;
  }

 private:
  // The first reference belongs to whoever receives the object from Make.
  ULONG refs_ = 1;
};

// The test's script, the record and the objects made, all used under g_lock. DxgiStandinReset has
// to put back each switch added here, or one test's script leaks into the next.
struct State {
  std::vector<AdapterSetup> adapters;
  HRESULT factoryResult = S_OK;
  bool leaveFactory = false;
  // A flag of its own, so that index 0 and a result of S_OK can be scripted as well.
  bool hasEnumEnd = false;
  UINT enumEndIndex = 0;
  HRESULT enumEndResult = S_OK;
  // UINT_MAX means that no null adapter is scripted.
  UINT nullAdapterIndex = UINT_MAX;
  bool nullFactory = false;
  HRESULT nullFactoryResult = S_OK;
  bool oddRelease = false;
  ULONG oddReleaseValue = 0;
  bool endless = false;
  bool noFactory6 = false;
  // EnumAdapterByGpuPreference's orders by preference (1 minimum power, 2 high
  // performance) as adapter indexes; unset: the enumeration order.
  bool hasOrder[3] = {};
  std::vector<UINT> order[3];
  DxgiStandinRecord record = {};
  // Owns both live and released objects; callers hold plain pointers into it.
  std::vector<std::unique_ptr<Counted>> objects;
};

// Built on the first call, whichever export or method comes first.
State& S() {
  static State state;
  return state;
}

DxgiStandinRecord& Rec() { return S().record; }

ULONG ReleaseAnswer(ULONG left) { return S().oddRelease ? S().oddReleaseValue : left; }

template <class T>
T* Make(UINT arg) {
  State& s = S();
  s.objects.reserve(s.objects.size() + 1);  // the push below cannot throw then
  // If this throws, the list and both counters are as they were, and the calling method turns the
  // exception into E_OUTOFMEMORY or its scripted failure.
  T* object = new T(arg);
  s.objects.emplace_back(object);
  // Counts up until the record is cleared, while objectsLive goes down again in DoRelease.
  ++s.record.objectsMade;
  ++s.record.objectsLive;
  return object;
}

// Keeps just its index. The description is looked up in State at each GetDesc call, so changes to
// the script reach adapters already handed out.
class Adapter final : public IDXGIAdapter1, public Counted {
 public:
  explicit Adapter(UINT index) : index_(index) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    Guard guard;
    ++Rec().queryInterfaceCalls;
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!Usable()) return E_FAIL;
    // Newer adapter interfaces are refused, as the class implements nothing beyond IDXGIAdapter1.
    if (riid == __uuidof(IUnknown) || riid == __uuidof(IDXGIObject) || riid == __uuidof(IDXGIAdapter) ||
        riid == __uuidof(IDXGIAdapter1)) {
      // A successful query therefore also adds one to addRefCalls.
      DoAddRef();
      *out = static_cast<IDXGIAdapter1*>(this);
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return DoAddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return DoRelease(); }

  HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, UINT, const void*) override { return Unexpected(); }
  HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID, const IUnknown*) override { return Unexpected(); }
  HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, UINT*, void*) override { return Unexpected(); }
  HRESULT STDMETHODCALLTYPE GetParent(REFIID, void**) override { return Unexpected(); }
  HRESULT STDMETHODCALLTYPE EnumOutputs(UINT, IDXGIOutput**) override { return Unexpected(); }
  // Reports a user-mode driver version for IDXGIDevice, as drivers do, and still
  // counts as unexpected: the probe itself has no reason to ask.
  HRESULT STDMETHODCALLTYPE CheckInterfaceSupport(REFGUID iid, LARGE_INTEGER* umdVersion) override {
    Guard guard;
    // Counted before the checks, so a call that fails is recorded as well; the E_NOTIMPL it
    // returns is dropped.
    Unexpected();
    if (!Usable()) return E_FAIL;
    if (iid != __uuidof(IDXGIDevice)) return DXGI_ERROR_UNSUPPORTED;
    if (!umdVersion) return E_INVALIDARG;
    // Uses the index as it is, not reduced to the list: in an endless enumeration over 2 adapters,
    // adapter 5 shares a description with adapter 1 but reports 4505 as its last part.
    umdVersion->QuadPart = static_cast<LONGLONG>(kDriverVersionBase + index_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_ADAPTER_DESC1*) override { return Unexpected(); }

  // Fills the description also when the set result is a failure, so a caller
  // that ignores the result shows it.
  HRESULT STDMETHODCALLTYPE GetDesc(DXGI_ADAPTER_DESC* desc) override {
    Guard guard;
    DxgiStandinRecord& r = Rec();
    // Stored before the counter rises, so the first call lands in slot 0, and before the checks,
    // so failing calls leave their index too.
    Append(r.descIndexes, r.descCalls, index_);
    ++r.descCalls;
    if (!Usable()) return E_FAIL;
    if (!desc) return E_INVALIDARG;
    const State& s = S();
    // An adapter can outlive its script: after a reset the list is empty and this fails. The empty
    // test also keeps the remainder below from dividing by zero.
    if (s.adapters.empty() || (index_ >= s.adapters.size() && !s.endless)) return E_FAIL;
    // The remainder matters in endless mode only: with 2 adapters, index 5 shows adapter 1.
    const AdapterSetup& setup = s.adapters[index_ % s.adapters.size()];
    // Copies the whole field, including what follows the terminator.
    std::copy(setup.description, setup.description + 128, desc->Description);
    if (setup.fullField) {
      // n is the text's length, at most 127. The text is then repeated over all 128 places, the
      // last included: "AB" becomes ABAB... with no NUL. An empty text would make i % n divide by
      // zero, so it becomes all Z.
      UINT n = 0;
      while (n < 127 && setup.description[n] != 0) ++n;
      for (UINT i = 0; i < 128; ++i) desc->Description[i] = n == 0 ? L'Z' : setup.description[i % n];
    }
    desc->VendorId = setup.vendorId;
    desc->DeviceId = setup.deviceId;
    // This and the LUID are built from the full index, so repeated adapters of an endless
    // enumeration can still be told apart: index 3 gives 0x5EED0003 and a LowPart of 0x1003.
    desc->SubSysId = 0x5EED0000u | index_;
    desc->Revision = 0xA1;
    // 256 MiB, or 268435456 bytes; the shared size below is 512 MiB. Both fit the 32-bit unsigned
    // shift.
    desc->DedicatedVideoMemory = 256u << 20;
    desc->DedicatedSystemMemory = 0;
    desc->SharedSystemMemory = 512u << 20;
    desc->AdapterLuid.LowPart = 0x1000u + index_;
    desc->AdapterLuid.HighPart = 0;
    return setup.descResult;
  }

 private:
  UINT index_;
};

class Factory final : public IDXGIFactory6, public Counted {
 public:
  // The argument is unused; it is there because Make passes one to both classes.
  explicit Factory(UINT) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    Guard guard;
    ++Rec().queryInterfaceCalls;
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!Usable()) return E_FAIL;
    // Asked anew at each query, so a factory made earlier also stops serving the newer interfaces
    // once noFactory6 is set.
    if (!Serves(riid)) return E_NOINTERFACE;
    DoAddRef();
    *out = static_cast<IDXGIFactory6*>(this);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return DoAddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return DoRelease(); }

  HRESULT STDMETHODCALLTYPE EnumAdapters1(UINT index, IDXGIAdapter1** out) override {
    Guard guard;
    DxgiStandinRecord& r = Rec();
    Append(r.enumIndexes, r.enumCalls, index);
    ++r.enumCalls;
    if (!out) return DXGI_ERROR_INVALID_CALL;
    *out = nullptr;
    if (!Usable()) return E_FAIL;
    const State& s = S();
    // The scripted answers come before the list's own end, and this one matches a single index:
    // with 3 adapters and the end set at 1, index 1 gets the scripted result but index 2 still
    // yields an adapter.
    if (s.hasEnumEnd && index == s.enumEndIndex) return s.enumEndResult;
    // Success with a null pointer, which a caller that tests only the result would go on to use.
    if (index == s.nullAdapterIndex) return S_OK;
    // Endless mode still needs one adapter to repeat; with none the enumeration ends at once.
    if (s.adapters.empty() || (index >= s.adapters.size() && !s.endless)) return DXGI_ERROR_NOT_FOUND;
    // No C++ exception may cross a COM method, so running out of memory becomes a result code.
    try {
      *out = Make<Adapter>(index);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, UINT, const void*) override { return Unexpected(); }
  HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID, const IUnknown*) override { return Unexpected(); }
  HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, UINT*, void*) override { return Unexpected(); }
  HRESULT STDMETHODCALLTYPE GetParent(REFIID, void**) override { return Unexpected(); }
  HRESULT STDMETHODCALLTYPE EnumAdapters(UINT, IDXGIAdapter**) override { return Unexpected(); }
  HRESULT STDMETHODCALLTYPE MakeWindowAssociation(HWND, UINT) override { return Unexpected(); }
  HRESULT STDMETHODCALLTYPE GetWindowAssociation(HWND*) override { return Unexpected(); }
  HRESULT STDMETHODCALLTYPE CreateSwapChain(IUnknown*, DXGI_SWAP_CHAIN_DESC*, IDXGISwapChain**) override {
    return Unexpected();
  }
  HRESULT STDMETHODCALLTYPE CreateSoftwareAdapter(HMODULE, IDXGIAdapter**) override { return Unexpected(); }
  WINBOOL STDMETHODCALLTYPE IsCurrent() override { return Unexpected(), TRUE; }
  // The comma drops the E_NOTIMPL of Unexpected, which as a WINBOOL would read as true.
  WINBOOL STDMETHODCALLTYPE IsWindowedStereoEnabled() override { return Unexpected(), FALSE; }
  HRESULT STDMETHODCALLTYPE CreateSwapChainForHwnd(IUnknown*, HWND, const DXGI_SWAP_CHAIN_DESC1*,
                                                   const DXGI_SWAP_CHAIN_FULLSCREEN_DESC*, IDXGIOutput*,
                                                   IDXGISwapChain1**) override {
    return Unexpected();
  }
  HRESULT STDMETHODCALLTYPE CreateSwapChainForCoreWindow(IUnknown*, IUnknown*, const DXGI_SWAP_CHAIN_DESC1*,
                                                         IDXGIOutput*, IDXGISwapChain1**) override {
    return Unexpected();
  }
  HRESULT STDMETHODCALLTYPE GetSharedResourceAdapterLuid(HANDLE, LUID*) override { return Unexpected(); }
  HRESULT STDMETHODCALLTYPE RegisterStereoStatusWindow(HWND, UINT, DWORD*) override { return Unexpected(); }
  HRESULT STDMETHODCALLTYPE RegisterStereoStatusEvent(HANDLE, DWORD*) override { return Unexpected(); }
  void STDMETHODCALLTYPE UnregisterStereoStatus(DWORD) override { Unexpected(); }
  HRESULT STDMETHODCALLTYPE RegisterOcclusionStatusWindow(HWND, UINT, DWORD*) override { return Unexpected(); }
  HRESULT STDMETHODCALLTYPE RegisterOcclusionStatusEvent(HANDLE, DWORD*) override { return Unexpected(); }
  void STDMETHODCALLTYPE UnregisterOcclusionStatus(DWORD) override { Unexpected(); }
  HRESULT STDMETHODCALLTYPE CreateSwapChainForComposition(IUnknown*, const DXGI_SWAP_CHAIN_DESC1*, IDXGIOutput*,
                                                          IDXGISwapChain1**) override {
    return Unexpected();
  }

  UINT STDMETHODCALLTYPE GetCreationFlags() override { return Unexpected(), 0; }
  HRESULT STDMETHODCALLTYPE EnumAdapterByLuid(LUID, REFIID, void**) override { return Unexpected(); }
  HRESULT STDMETHODCALLTYPE EnumWarpAdapter(REFIID, void**) override { return Unexpected(); }
  HRESULT STDMETHODCALLTYPE CheckFeatureSupport(DXGI_FEATURE, void*, UINT) override { return Unexpected(); }

  // The scripted order of this preference, else the enumeration's.
  HRESULT STDMETHODCALLTYPE EnumAdapterByGpuPreference(UINT index, DXGI_GPU_PREFERENCE preference, REFIID riid,
                                                       void** out) override {
    Guard guard;
    ++Rec().preferenceCalls;
    if (!out) return DXGI_ERROR_INVALID_CALL;
    *out = nullptr;
    if (!Usable()) return E_FAIL;
    // Keeps p below within 0 to 2, the bounds of hasOrder and order.
    if (preference < DXGI_GPU_PREFERENCE_UNSPECIFIED || preference > DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE) {
      return E_INVALIDARG;
    }
    // Checked before the index, so an unsupported interface gets E_NOINTERFACE even past the end.
    if (riid != __uuidof(IUnknown) && riid != __uuidof(IDXGIObject) && riid != __uuidof(IDXGIAdapter) &&
        riid != __uuidof(IDXGIAdapter1)) {
      return E_NOINTERFACE;
    }
    const State& s = S();
    const UINT p = static_cast<UINT>(preference);
    // With the order {2, 0} there are two entries: index 0 makes adapter 2, index 1 makes adapter
    // 0 and index 2 is not found. The scripted end, the null adapter and endless mode have no
    // effect here.
    const UINT count = s.hasOrder[p] ? static_cast<UINT>(s.order[p].size()) : static_cast<UINT>(s.adapters.size());
    if (index >= count) return DXGI_ERROR_NOT_FOUND;
    // An order may name an index beyond the list. The adapter is still made, and outside endless
    // mode its GetDesc then fails.
    try {
      *out = static_cast<IDXGIAdapter1*>(Make<Adapter>(s.hasOrder[p] ? s.order[p][index] : index));
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }

  // Static, so that CreateDXGIFactory1 can refuse an interface before it makes an object. The
  // caller holds the lock.
  static bool Serves(REFIID riid) {
    if (riid == __uuidof(IDXGIFactory3) || riid == __uuidof(IDXGIFactory4) || riid == __uuidof(IDXGIFactory5) ||
        riid == __uuidof(IDXGIFactory6)) {
      return !S().noFactory6;
    }
    return riid == __uuidof(IUnknown) || riid == __uuidof(IDXGIObject) || riid == __uuidof(IDXGIFactory) ||
           riid == __uuidof(IDXGIFactory1) || riid == __uuidof(IDXGIFactory2);
  }
};

// Drops the objects whose count reached zero; live ones stay with their owner.
void FreeReleased() {
  auto& objects = S().objects;
  // Erasing deletes the objects, so a caller's old pointer to a released one must not be used
  // after this.
  objects.erase(std::remove_if(objects.begin(), objects.end(), [](const auto& o) { return o->Dead(); }),
                objects.end());
}

void ClearRecord() {
  DxgiStandinRecord& r = Rec();
  // Live objects were counted by the record about to be wiped, and their later releases will
  // subtract from it; starting from zero would wrap. objectsMade does restart, so it can be below
  // objectsLive.
  const UINT live = r.objectsLive;
  r = DxgiStandinRecord{};
  r.objectsLive = live;  // a leak stays visible after a clear
  FreeReleased();
}

}  // namespace

extern "C" {

HRESULT WINAPI CreateDXGIFactory1(REFIID riid, void** out) {
  Guard guard;
  State& s = S();
  // Counted ahead of the checks, so calls with a null out are seen too. The interface id below is
  // that of the latest call.
  ++s.record.factoryCalls;
  s.record.factoryIid = riid;
  if (!out) return DXGI_ERROR_INVALID_CALL;
  *out = nullptr;
  // The script is applied in a fixed order: a set failure wins over an unsupported interface, and
  // that wins over a null factory.
  if (FAILED(s.factoryResult)) {
    try {
      // An object left behind a failure counts as live until it is released. If it cannot be made,
      // the scripted failure is returned all the same.
      if (s.leaveFactory) *out = static_cast<IDXGIFactory6*>(Make<Factory>(0));
    } catch (const std::bad_alloc&) {
    }
    return s.factoryResult;
  }
  if (!Factory::Serves(riid)) return E_NOINTERFACE;
  // The test picks the result, so a null factory can come with success.
  if (s.nullFactory) return s.nullFactoryResult;
  try {
    *out = static_cast<IDXGIFactory6*>(Make<Factory>(0));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

void __cdecl DxgiStandinReset(void) {
  Guard guard;
  State& s = S();
  // Objects not yet released survive a reset, but their adapters then have no description to
  // report.
  s.adapters.clear();
  s.factoryResult = S_OK;
  s.leaveFactory = false;
  // The index and result stay as they are, unread while the flag is off.
  s.hasEnumEnd = false;
  s.nullAdapterIndex = UINT_MAX;
  s.nullFactory = false;
  s.oddRelease = false;
  s.endless = false;
  s.noFactory6 = false;
  for (UINT p = 0; p < 3; ++p) {
    s.hasOrder[p] = false;
    s.order[p].clear();
  }
  ClearRecord();
}

void __cdecl DxgiStandinClearRecord(void) {
  Guard guard;
  ClearRecord();
}

UINT __cdecl DxgiStandinAddAdapter(const WCHAR* description, UINT vendorId, UINT deviceId, HRESULT descResult) {
  Guard guard;
  AdapterSetup setup = {};
  UINT n = 0;
  if (description) {
    // Takes at most 127 characters, so a longer text is cut and place 127 stays free for the
    // terminator. A null description counts as empty.
    for (; n < 127 && description[n] != 0; ++n) setup.description[n] = description[n];
  }
  // Junk after the terminator: a reader must stop at the first NUL.
  for (UINT i = n + 1; i < 128; ++i) setup.description[i] = L'Z';
  setup.vendorId = vendorId;
  setup.deviceId = deviceId;
  setup.descResult = descResult;
  try {
    S().adapters.push_back(setup);
  } catch (const std::bad_alloc&) {
  }
  return static_cast<UINT>(S().adapters.size() - 1);
}

void __cdecl DxgiStandinFailFactory(HRESULT result, BOOL leaveObject) {
  Guard guard;
  // Only a failure code has an effect; passing S_OK lets the factory be made again.
  S().factoryResult = result;
  S().leaveFactory = leaveObject != FALSE;
}

void __cdecl DxgiStandinEndEnumeration(UINT index, HRESULT result) {
  Guard guard;
  // One end is held at a time: a second call replaces the first, and only a reset removes it.
  S().hasEnumEnd = true;
  S().enumEndIndex = index;
  S().enumEndResult = result;
}

void __cdecl DxgiStandinMisbehave(UINT what, UINT index, UINT value) {
  Guard guard;
  State& s = S();
  switch (what) {
    case DXGI_STANDIN_NULL_ADAPTER:
      s.nullAdapterIndex = index;
      break;
    case DXGI_STANDIN_NULL_FACTORY:
      s.nullFactory = true;
      s.nullFactoryResult = static_cast<HRESULT>(value);
      break;
    case DXGI_STANDIN_FULL_DESC:
      // The adapter must have been added already; another index is ignored.
      if (index < s.adapters.size()) s.adapters[index].fullField = true;
      break;
    case DXGI_STANDIN_ODD_RELEASE:
      s.oddRelease = true;
      s.oddReleaseValue = value;
      break;
    case DXGI_STANDIN_ENDLESS:
      s.endless = true;
      break;
    case DXGI_STANDIN_NO_FACTORY6:
      s.noFactory6 = true;
      break;
    default:
      // A wrong code from the test shows up in the record instead of passing unnoticed.
      ++s.record.unexpectedCalls;
      break;
  }
}

void __cdecl DxgiStandinGpuPreference(UINT preference, const UINT* indexes, UINT count) {
  Guard guard;
  State& s = S();
  if (preference > 2) {
    ++s.record.unexpectedCalls;
    return;
  }
  try {
    // Null indexes give an empty order, under which index 0 is already not found. That differs
    // from no order, which follows the adapter list.
    s.order[preference].assign(indexes, indexes + (indexes ? count : 0));
    // Set after the copy, so a failed allocation does not switch on an order that was not stored.
    s.hasOrder[preference] = true;
  } catch (const std::bad_alloc&) {
  }
}

void __cdecl DxgiStandinGetRecord(DxgiStandinRecord* out) {
  Guard guard;
  // A copy made under the lock, so its counters belong together and do not move afterwards.
  if (out) *out = Rec();
}

}  // extern "C"
