#pragma once
// The room the module reserves for the SDK's objects it makes in place.
#include <cstddef>

#include "mirel_sdk_room.h"

namespace mirel::sdk {

// The room for one QRTUrlSource, whose size is the SDK's own: MIREL_URL_SOURCE_ROOM
// at configure time (a page by default), which refuses an SDK whose source does
// not fit. A frame that holds it is over a page, so the compiler's stack probe
// touches it page by page on entry: the guard page below the stack is never skipped.
constexpr std::size_t kUrlSourceBytes = MIREL_URL_SOURCE_ROOM;
constexpr std::size_t kUrlSourceAlignment = MIREL_URL_SOURCE_ALIGNMENT;
struct alignas(kUrlSourceAlignment) UrlSourceStorage {
  unsigned char bytes[kUrlSourceBytes];
};

}  // namespace mirel::sdk
