/*
 * Control surface of the stand-in dxgi.dll used by the Windows tests.
 *
 * A test sets up adapters and failures, lets the code under test call
 * CreateDXGIFactory1 and the factory and adapter methods, then reads what was
 * called. The entry points are plain C exports (__cdecl) of the stand-in; a
 * test looks them up with GetProcAddress on the loaded dxgi.dll (see
 * DxgiStandinApi below), so it never links against the stand-in.
 *
 * Every control entry point, CreateDXGIFactory1 and every factory and adapter
 * method runs under one process-wide recursive lock, so the stand-in may be
 * called from several threads at once: each call is whole, and the record
 * counts every call of every thread. A record read while other threads still
 * call is a snapshot of the calls finished so far.
 */
#ifndef DXGI_STANDIN_H
#define DXGI_STANDIN_H

#include <windows.h>

#define DXGI_STANDIN_MAX_RECORDED 64

typedef struct DxgiStandinRecord {
  UINT factoryCalls;       /* CreateDXGIFactory1 calls */
  GUID factoryIid;         /* interface id asked for by the last of them */
  UINT enumCalls;          /* EnumAdapters1 calls */
  UINT enumIndexes[DXGI_STANDIN_MAX_RECORDED]; /* their indexes, in call order */
  UINT descCalls;          /* GetDesc calls */
  UINT descIndexes[DXGI_STANDIN_MAX_RECORDED]; /* enumeration index of each adapter asked */
  UINT objectsMade;        /* factories and adapters handed out, left-behind ones included */
  UINT objectsLive;        /* of those, not yet released to a count of zero */
  UINT addRefCalls;
  UINT releaseCalls;
  UINT queryInterfaceCalls;
  UINT overReleases;       /* Release on an object whose count was already zero */
  UINT callsOnReleased;    /* any other call on an object whose count was zero */
  UINT unexpectedCalls;    /* methods an adapter probe has no reason to call */
  UINT preferenceCalls;    /* IDXGIFactory6::EnumAdapterByGpuPreference calls */
} DxgiStandinRecord;

#ifdef __cplusplus
extern "C" {
#endif

/* Back to no adapters, no failures and an empty record. */
void __cdecl DxgiStandinReset(void);
/* Empties the record and keeps the adapters and failures. */
void __cdecl DxgiStandinClearRecord(void);
/* Appends an adapter (description cut to 127 units). GetDesc on it fills the
 * description and ids and then returns descResult. Returns its index.
 * Beside them GetDesc reports 256 MiB of dedicated video memory, none of dedicated
 * system memory, 512 MiB of shared system memory and the LUID 0:0x1000 + index;
 * CheckInterfaceSupport for IDXGIDevice reports the driver version
 * 31.0.101.(4500 + index) (and counts as an unexpected call). */
UINT __cdecl DxgiStandinAddAdapter(const WCHAR* description, UINT vendorId, UINT deviceId, HRESULT descResult);
/* CreateDXGIFactory1 returns result; with leaveObject it also stores a live
 * factory in the out-pointer, which the caller then owns. */
void __cdecl DxgiStandinFailFactory(HRESULT result, BOOL leaveObject);
/* EnumAdapters1 at index returns result (and no adapter) instead of what it would. */
void __cdecl DxgiStandinEndEnumeration(UINT index, HRESULT result);
void __cdecl DxgiStandinGetRecord(DxgiStandinRecord* out);
/* The factory is also an IDXGIFactory6. EnumAdapterByGpuPreference for preference
 * (DXGI_GPU_PREFERENCE: 0 unspecified, 1 minimum power, 2 high performance) walks
 * these adapter indexes, count of them; unset, it walks the enumeration order.
 * An index without an adapter delivers one whose GetDesc fails. */
void __cdecl DxgiStandinGpuPreference(UINT preference, const UINT* indexes, UINT count);

/* Ways of breaking the DXGI contract, for DxgiStandinMisbehave(what, index, value). */
#define DXGI_STANDIN_NULL_ADAPTER 1  /* EnumAdapters1 at index returns S_OK and no adapter */
#define DXGI_STANDIN_NULL_FACTORY 2  /* CreateDXGIFactory1 returns value (a success code) and no factory */
#define DXGI_STANDIN_FULL_DESC 3     /* GetDesc of adapter index fills all 128 units, its description
                                        repeated, with no terminator, and succeeds */
#define DXGI_STANDIN_ODD_RELEASE 4   /* every Release returns value instead of the count left */
#define DXGI_STANDIN_ENDLESS 5       /* past the last adapter every index delivers one again (index mod count) */
#define DXGI_STANDIN_NO_FACTORY6 6   /* the factory answers E_NOINTERFACE for IDXGIFactory3 to 6, as before
                                        Windows 10 1803 */
/* Sets one misbehaviour; DxgiStandinReset clears them all. */
void __cdecl DxgiStandinMisbehave(UINT what, UINT index, UINT value);

#ifdef __cplusplus
}

// The control entry points of a loaded stand-in.
struct DxgiStandinApi {
  decltype(&DxgiStandinReset) Reset = nullptr;
  decltype(&DxgiStandinClearRecord) ClearRecord = nullptr;
  decltype(&DxgiStandinAddAdapter) AddAdapter = nullptr;
  decltype(&DxgiStandinFailFactory) FailFactory = nullptr;
  decltype(&DxgiStandinEndEnumeration) EndEnumeration = nullptr;
  decltype(&DxgiStandinGetRecord) GetRecord = nullptr;
  decltype(&DxgiStandinMisbehave) Misbehave = nullptr;
  decltype(&DxgiStandinGpuPreference) GpuPreference = nullptr;

  // False when the module lacks one of them: it is not the stand-in.
  bool Load(HMODULE module) {
    if (!module) return false;
    Find(module, "DxgiStandinReset", Reset);
    Find(module, "DxgiStandinClearRecord", ClearRecord);
    Find(module, "DxgiStandinAddAdapter", AddAdapter);
    Find(module, "DxgiStandinFailFactory", FailFactory);
    Find(module, "DxgiStandinEndEnumeration", EndEnumeration);
    Find(module, "DxgiStandinGetRecord", GetRecord);
    Find(module, "DxgiStandinMisbehave", Misbehave);
    Find(module, "DxgiStandinGpuPreference", GpuPreference);
    return Reset && ClearRecord && AddAdapter && FailFactory && EndEnumeration && GetRecord && Misbehave &&
           GpuPreference;
  }

  DxgiStandinRecord Record() const {
    DxgiStandinRecord r = {};
    GetRecord(&r);
    return r;
  }

 private:
  template <class F>
  static void Find(HMODULE module, const char* name, F& out) {
    out = reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
  }
};
#endif

#endif
