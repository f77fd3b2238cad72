#pragma once
// The native build has no Windows headers: just the DXGI types, calls and base
// types the probe uses, laid out as the system declares them, so the same
// enumeration code builds without Windows and a test can drive it with a fake.
#include <cstddef>
#include <cstdint>

using HRESULT = std::int32_t;
using UINT = std::uint32_t;
using ULONG = std::uint32_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using SIZE_T = std::size_t;
using WCHAR = char16_t;  // 16-bit, as on Windows

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};
using IID = GUID;
using REFIID = const IID&;

struct LUID {
  DWORD LowPart;
  LONG HighPart;
};

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT DXGI_ERROR_NOT_FOUND = static_cast<HRESULT>(0x887A0002u);
inline constexpr HRESULT DXGI_ERROR_UNSUPPORTED = static_cast<HRESULT>(0x887A0004u);

// Only the call the holders make.
struct IUnknown {
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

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

// Natively a test double defines it (standins/native).
HRESULT CreateDXGIFactory1(REFIID riid, void** factory);
