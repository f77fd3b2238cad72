#pragma once
// The steps the conversions are built from, reachable on their own for tests.
#include <cstddef>
#include <cstdint>
#include <string>

namespace mirel {
namespace text_detail {

constexpr std::int32_t kReplacementCharacter = 0xFFFD;

// A scalar value: below the surrogates, or above them up to U+10FFFF.
// Noncharacters count as scalar values.
constexpr bool IsScalarValue(std::int32_t code_point) {
  return (code_point >= 0 && code_point < 0xD800) || (code_point >= 0xE000 && code_point <= 0x10FFFF);
}

// Whether the processor runs SSE2 (x86 builds only; their own file, so that a
// build can link another answer in its place).
bool ProcessorHasSse2();

// True when every unit is below 0x80 (and for an empty input).
bool IsAsciiOnly(const char* bytes, std::size_t count);
bool IsAsciiOnly(const char16_t* units, std::size_t count);

// Reads the character at `index` (which must be below `length`). On return `index`
// is the last unit consumed and `code_point` the value read (-1 for malformed UTF-8,
// the lone surrogate itself for UTF-16); true when that value is a scalar value.
bool ReadCodePoint(const char* bytes, std::size_t length, std::size_t& index, std::int32_t& code_point);
bool ReadCodePoint(const char16_t* units, std::size_t length, std::size_t& index, std::int32_t& code_point);

// Appends the encoding of one scalar value; returns the units appended.
std::size_t AppendCodePoint(std::int32_t code_point, std::u16string& out);
std::size_t AppendCodePoint(std::int32_t code_point, std::string& out);

}  // namespace text_detail
}  // namespace mirel
