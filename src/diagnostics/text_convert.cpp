#include "diagnostics/text_convert.h"

#include <cstdint>
#include <stdexcept>

namespace mirel {
namespace {

constexpr std::uint32_t kReplacement = 0xFFFD;

bool IsTrailByte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Reads the character that starts at in[i] and moves i past it; -1 when it is
// malformed. A lead byte announces its trail bytes (C0-DF one, E0-EF two, F0-F7
// three, F8-FB four, FC-FD five; none for the others) and takes those that follow
// it, at most that many and never past the end, valid or not. The character is
// valid when it got all of them, at most three, and its value is no overlong form,
// no surrogate and not above U+10FFFF. So one malformed sequence is one U+FFFD,
// and a byte that stopped it is read again as the next character.
std::int32_t ReadUtf8(const unsigned char* in, std::size_t count, std::size_t& i) {
  const unsigned char lead = in[i++];
  if (lead < 0x80) return lead;
  const int trails = lead < 0xC0 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : lead < 0xF8 ? 3 : lead < 0xFC ? 4 : lead < 0xFE ? 5 : 0;
  std::uint32_t value = lead & (0x3Fu >> trails);
  int taken = 0;
  while (taken < trails && i < count && IsTrailByte(in[i])) {
    value = (value << 6) | (in[i++] & 0x3Fu);
    ++taken;
  }
  constexpr std::uint32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (trails == 0 || trails > 3 || taken < trails) return -1;
  if (value < kSmallest[trails] || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return -1;
  return static_cast<std::int32_t>(value);
}

// Reads the character that starts at in[i] and moves i past it. A surrogate that is
// not the high half of a pair reads as U+FFFD on its own.
std::uint32_t ReadUtf16(const char16_t* in, std::size_t count, std::size_t& i) {
  const std::uint32_t unit = in[i++];
  if (unit < 0xD800 || unit > 0xDFFF) return unit;
  if (unit >= 0xDC00 || i == count || in[i] < 0xDC00 || in[i] > 0xDFFF) return kReplacement;
  return 0x10000 + ((unit - 0xD800) << 10) + (in[i++] - 0xDC00u);
}

char16_t* PutUtf16(std::uint32_t code_point, char16_t* out) {
  if (code_point < 0x10000) {
    *out++ = static_cast<char16_t>(code_point);
  } else {
    *out++ = static_cast<char16_t>(0xD800 + ((code_point - 0x10000) >> 10));
    *out++ = static_cast<char16_t>(0xDC00 + (code_point & 0x3FF));
  }
  return out;
}

char* PutUtf8(std::uint32_t code_point, char* out) {
  if (code_point < 0x80) {
    *out++ = static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    *out++ = static_cast<char>(0xC0 | (code_point >> 6));
    *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (code_point >> 12));
    *out++ = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (code_point >> 18));
    *out++ = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
  }
  return out;
}

}  // namespace

// Every byte read gives at most one unit (a four-byte form gives two), so `count`
// units always suffice.
std::size_t ConvertUtf8ToWide(const char* bytes, std::size_t count, char16_t* out) noexcept {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes);
  char16_t* put = out;
  for (std::size_t i = 0; i < count;) {
    // Most text is ASCII: a byte below 0x80 is its own unit.
    if (in[i] < 0x80) {
      *put++ = in[i++];
      continue;
    }
    const std::int32_t code_point = ReadUtf8(in, count, i);
    put = PutUtf16(code_point < 0 ? kReplacement : static_cast<std::uint32_t>(code_point), put);
  }
  return static_cast<std::size_t>(put - out);
}

// Every unit read gives at most three bytes (a pair gives four), so 3 * `count`
// bytes always suffice.
std::size_t ConvertWideToUtf8(const char16_t* units, std::size_t count, char* out) noexcept {
  char* put = out;
  for (std::size_t i = 0; i < count;) {
    if (units[i] < 0x80) {
      *put++ = static_cast<char>(units[i++]);
      continue;
    }
    put = PutUtf8(ReadUtf16(units, count, i), put);
  }
  return static_cast<std::size_t>(put - out);
}

// The result is sized once by its bound and cut to what was written.
std::u16string ConvertUtf8ToWide(const char* bytes, std::size_t count) {
  std::u16string out(count, u'\0');
  out.resize(ConvertUtf8ToWide(bytes, count, out.data()));
  return out;
}

std::string ConvertWideToUtf8(const char16_t* units, std::size_t count) {
  std::string out;
  if (count > out.max_size() / 3) throw std::length_error("ConvertWideToUtf8");
  out.resize(3 * count);
  out.resize(ConvertWideToUtf8(units, count, out.data()));
  return out;
}

}  // namespace mirel
