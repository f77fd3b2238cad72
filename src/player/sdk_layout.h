#pragma once
// The room the module reserves for the SDK's objects it makes in place.
#include <cstddef>

namespace mirel::sdk {

// The room the module reserves for one QRTUrlSource, whose size is the SDK's own.
// Below 4 KiB, so the frame that holds it needs no stack probe.
constexpr std::size_t kUrlSourceBytes = 1024;
constexpr std::size_t kUrlSourceAlignment = 16;
struct alignas(kUrlSourceAlignment) UrlSourceStorage {
  unsigned char bytes[kUrlSourceBytes];
};

}  // namespace mirel::sdk
