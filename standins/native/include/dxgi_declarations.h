#pragma once
// Native stand-ins for the DXGI types and calls the adapter enumeration uses, so the
// same enumeration code builds without Windows and a test can drive it with a fake.
#include "win_types.h"

inline constexpr HRESULT DXGI_ERROR_NOT_FOUND = static_cast<HRESULT>(0x887A0002u);
inline constexpr HRESULT DXGI_ERROR_UNSUPPORTED = static_cast<HRESULT>(0x887A0004u);

struct DXGI_ADAPTER_DESC {
  WCHAR Description[128];
  UINT VendorId;
  UINT DeviceId;
  UINT SubSysId;
  UINT Revision;
  SIZE_T DedicatedVideoMemory;
  SIZE_T DedicatedSystemMemory;
  SIZE_T SharedSystemMemory;
  LUID AdapterLuid;
};

struct IDXGIAdapter : IUnknown {
  virtual HRESULT GetDesc(DXGI_ADAPTER_DESC* desc) = 0;

 protected:
  ~IDXGIAdapter() = default;
};

struct IDXGIAdapter1 : IDXGIAdapter {
 protected:
  ~IDXGIAdapter1() = default;
};

struct IDXGIFactory1 : IUnknown {
  virtual HRESULT EnumAdapters1(UINT index, IDXGIAdapter1** adapter) = 0;

 protected:
  ~IDXGIFactory1() = default;
};

HRESULT CreateDXGIFactory1(REFIID riid, void** factory);
