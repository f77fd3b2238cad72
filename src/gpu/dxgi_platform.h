#pragma once
// The DXGI seam: dxgi_system.h is the platform's (gpu/win: the system headers;
// gpu/native: the stand-in's minimal declarations), the rest is common.
#include "dxgi_system.h"

#include <cstring>

namespace mirel {

// The factory interfaces, by value, so no GUID library needs linking.
inline constexpr GUID IID_IDXGIFactory1 = {0x770aae78, 0xf26f, 0x4dba, {0xa8, 0x29, 0x25, 0x3c, 0x83, 0xd1, 0xb3, 0x87}};
inline constexpr GUID IID_IDXGIFactory2 = {0x50c83a1c, 0xe072, 0x4c48, {0x87, 0xb0, 0x36, 0x30, 0xfa, 0x36, 0xa6, 0xd0}};

inline bool SameGuid(const GUID& a, const GUID& b) noexcept {
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
         std::memcmp(a.Data4, b.Data4, sizeof(a.Data4)) == 0;
}

}  // namespace mirel
