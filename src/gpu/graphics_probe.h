#pragma once
// What the module's GetDiscreteGraphicsInfo shell calls.
#include <cstddef>
#include <string_view>

#include "gpu/adapter_assessment.h"

namespace mirel {

inline constexpr std::size_t kLongestReportedName = 500;  // bytes copied out at most
// A unit converts to at most three bytes (a pair of units to four), so no name the
// description field can hold is cut: the bound guards the caller's buffer only.
static_assert(3 * AdapterName::kCapacity <= kLongestReportedName, "a whole description fits the name buffer");
inline constexpr char kUnknownAdapterName[] = "<unknown>";  // reported, unterminated, after a failure

// The three outputs of GetDiscreteGraphicsInfo.
struct GraphicsAnswer {
  bool discrete = false;
  bool unsupported = false;
  std::string_view name;  // the bytes the name buffer gets; empty: it is left alone
};

// The answer of an assessment whose lower-cased first name converted to
// `loweredUtf8`: at most kLongestReportedName bytes of it, unterminated.
GraphicsAnswer AnswerOf(const AdapterAssessment& verdict, std::string_view loweredUtf8) noexcept;

// The answer after any failure: "<unknown>", unsupported, not discrete.
GraphicsAnswer FailureAnswer() noexcept;

// Result: the first adapter's name has a discrete keyword. *unsupportedOut: cleared,
// then set when the graphics should count as unsupported. nameOut: the first name,
// lower-cased UTF-8, at most 500 bytes and no terminator. A null pointer skips its
// output. Never throws: any failure reports "<unknown>", unsupported, false.
bool ProbeDiscreteGraphics(char* nameOut, bool* unsupportedOut) noexcept;

}  // namespace mirel
