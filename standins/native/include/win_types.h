#pragma once
// Native stand-ins for the few Windows base types the platform seam uses.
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

// Only the call the holders make.
struct IUnknown {
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};
