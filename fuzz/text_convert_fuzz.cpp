// Both conversions on arbitrary input, against oracles: a plain reference of the
// UTF-8 replacement rules, ICU for valid UTF-8 and for all UTF-16 (its handling
// of unpaired surrogates is the same), round trips, and validity of every output.
#include <unicode/ustring.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "diagnostics/text_convert.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "text_convert oracle failed: %s\n", what);
  std::abort();
}

#define ORACLE(condition)               \
  do {                                  \
    if (!(condition)) Fail(#condition); \
  } while (0)

// The rules stated plainly: a lead byte announces t trail bytes (C0-DF 1, E0-EF 2,
// F0-F7 3, F8-FB 4, FC-FD 5) and takes the trail bytes that follow it, at most t.
// That sequence is one character when it has all t, t is at most 3 and the value
// is no overlong form, no surrogate and not above U+10FFFF; else it is one U+FFFD.
std::u16string Reference(const std::uint8_t* bytes, std::size_t size) {
  std::u16string out;
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t lead = bytes[i++];
    if (lead < 0x80) {
      out.push_back(lead);
      continue;
    }
    std::size_t trails = 0;
    if (lead >= 0xC0 && lead <= 0xDF) trails = 1;
    if (lead >= 0xE0 && lead <= 0xEF) trails = 2;
    if (lead >= 0xF0 && lead <= 0xF7) trails = 3;
    if (lead >= 0xF8 && lead <= 0xFB) trails = 4;
    if (lead >= 0xFC && lead <= 0xFD) trails = 5;
    std::size_t taken = 0;
    std::uint32_t value = trails ? lead & ((1u << (6 - trails)) - 1) : 0;
    while (taken < trails && i < size && (bytes[i] & 0xC0) == 0x80) {
      value = (value << 6) | (bytes[i++] & 0x3F);
      ++taken;
    }
    const std::uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    const bool valid = trails >= 1 && trails <= 3 && taken == trails && value >= smallest[trails] &&
                       (value < 0xD800 || value > 0xDFFF) && value <= 0x10FFFF;
    if (!valid) {
      out.push_back(0xFFFD);
    } else if (value < 0x10000) {
      out.push_back(static_cast<char16_t>(value));
    } else {
      out.push_back(static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF)));
    }
  }
  return out;
}

// Unpaired surrogates replaced by U+FFFD: what valid UTF-16 the input stands for.
std::u16string Scrubbed(const std::vector<char16_t>& units) {
  std::u16string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    const bool high = u >= 0xD800 && u <= 0xDBFF;
    if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      out.push_back(u);
      out.push_back(units[++i]);
    } else {
      out.push_back(u >= 0xD800 && u <= 0xDFFF ? u'\xFFFD' : u);
    }
  }
  return out;
}

// Every high surrogate followed by a low one, no low one otherwise.
bool IsValidUtf16(const std::u16string& units) {
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xDC00 && u <= 0xDFFF) return false;
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 == units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) return false;
      ++i;
    }
  }
  return true;
}

// ICU's UTF-8 to UTF-16; `valid` tells whether ICU found nothing to replace.
std::u16string IcuToWide(const char* bytes, std::size_t size, bool* valid) {
  std::u16string out(size + 1, u'\0');
  int32_t length = 0;
  int32_t substitutions = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(&out[0], static_cast<int32_t>(out.size()), &length, bytes, static_cast<int32_t>(size), 0xFFFD,
                       &substitutions, &status);
  ORACLE(U_SUCCESS(status));
  out.resize(static_cast<std::size_t>(length));
  *valid = substitutions == 0;
  return out;
}

std::string IcuToUtf8(const char16_t* units, std::size_t count) {
  std::string out(count * 3 + 1, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(&out[0], static_cast<int32_t>(out.size()), &length, units, static_cast<int32_t>(count), 0xFFFD,
                     nullptr, &status);
  ORACLE(U_SUCCESS(status));
  out.resize(static_cast<std::size_t>(length));
  return out;
}

bool IsValidUtf8(const std::string& bytes) {
  bool valid = false;
  IcuToWide(bytes.data(), bytes.size(), &valid);
  return valid;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);

  // The input as UTF-8.
  const std::u16string wide = mirel::ConvertUtf8ToWide(bytes, size);
  ORACLE(wide == Reference(data, size));
  ORACLE(IsValidUtf16(wide));
  bool valid = false;
  const std::u16string icu = IcuToWide(bytes, size, &valid);
  const std::string back = mirel::ConvertWideToUtf8(wide);
  ORACLE(IsValidUtf8(back));
  ORACLE(mirel::ConvertUtf8ToWide(back.data(), back.size()) == wide);
  {
    // Into the caller's storage, exactly as large as promised: the same units.
    std::vector<char16_t> room(size);
    const std::size_t written = mirel::ConvertUtf8ToWide(bytes, size, room.data());
    ORACLE(std::u16string(room.data(), written) == wide);
  }
  if (valid) {
    ORACLE(wide == icu);
    ORACLE(back == std::string(bytes, size));
  }
  // The input as UTF-16 (little-endian pairs of bytes), in a buffer of exactly its size.
  std::vector<char16_t> units(size / 2);
  if (!units.empty()) std::memcpy(units.data(), data, units.size() * 2);
  const std::string narrow = mirel::ConvertWideToUtf8(units.data(), units.size());
  ORACLE(narrow == IcuToUtf8(units.data(), units.size()));
  {
    std::vector<char> room(3 * units.size());
    const std::size_t written = mirel::ConvertWideToUtf8(units.data(), units.size(), room.data());
    ORACLE(std::string(room.data(), written) == narrow);
  }
  ORACLE(IsValidUtf8(narrow));
  const std::u16string again = mirel::ConvertUtf8ToWide(narrow.data(), narrow.size());
  ORACLE(IsValidUtf16(again));
  ORACLE(again == Scrubbed(units));
  return 0;
}
