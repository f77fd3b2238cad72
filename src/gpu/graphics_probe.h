#pragma once
// What the module's GetDiscreteGraphicsInfo shell calls.
#include <cstddef>

namespace mirel {

inline constexpr std::size_t kLongestReportedName = 500;  // bytes copied out at most
inline constexpr char kUnknownAdapterName[] = "<unknown>";  // reported, unterminated, after a failure

// Result: the first adapter's name has a discrete keyword. *unsupportedOut: cleared,
// then set when the graphics should count as unsupported. nameOut: the first name,
// lower-cased UTF-8, at most 500 bytes and no terminator. A null pointer skips its
// output. Never throws: any failure reports "<unknown>", unsupported, false.
bool ProbeDiscreteGraphics(char* nameOut, bool* unsupportedOut) noexcept;

}  // namespace mirel
