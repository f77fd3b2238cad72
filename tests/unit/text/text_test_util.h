#pragma once
// Hex notation for test tables ("C3 A9", "D83D DE00") and ICU as a reference.
#include <unicode/ustring.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <type_traits>

namespace text_test {

// Units written as hex numbers separated by blanks: "C3 A9", "D83D DE00".
template <class Text>
Text ParseUnits(const std::string& hex) {
  std::istringstream in(hex);
  Text out;
  unsigned value;
  while (in >> std::hex >> value) out.push_back(static_cast<typename Text::value_type>(value));
  return out;
}

inline std::string Bytes(const std::string& hex) { return ParseUnits<std::string>(hex); }
inline std::u16string Units(const std::string& hex) { return ParseUnits<std::u16string>(hex); }

// Two hex digits per byte, with or without blanks between the bytes ("EFBFBD 3d").
inline std::string PackedBytes(const std::string& hex) {
  std::string digits;
  for (char c : hex) {
    if (c != ' ' && c != '\t') digits.push_back(c);
  }
  std::string out;
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// The units as hex numbers separated by blanks, for readable failures.
template <class Text>
std::string Hex(const Text& text) {
  std::ostringstream out;
  for (const auto unit : text) {
    out << (out.tellp() ? " " : "") << std::hex << std::uppercase
        << static_cast<unsigned>(static_cast<std::make_unsigned_t<typename Text::value_type>>(unit));
  }
  return out.str();
}

// ICU's conversion of UTF-8 with U+FFFD substitution; `substitutions` tells whether
// ICU found the input malformed.
inline std::u16string IcuUtf8ToWide(const std::string& bytes, int32_t* substitutions = nullptr) {
  std::u16string out(bytes.size() + 1, u'\0');
  int32_t length = 0;
  int32_t subs = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(reinterpret_cast<UChar*>(&out[0]), static_cast<int32_t>(out.size()), &length, bytes.data(),
                       static_cast<int32_t>(bytes.size()), 0xFFFD, &subs, &status);
  if (U_FAILURE(status)) return u"<icu failed>";
  out.resize(static_cast<std::size_t>(length));
  if (substitutions) *substitutions = subs;
  return out;
}

inline std::string IcuWideToUtf8(const std::u16string& units, int32_t* substitutions = nullptr) {
  std::string out(units.size() * 3 + 1, '\0');
  int32_t length = 0;
  int32_t subs = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(&out[0], static_cast<int32_t>(out.size()), &length, reinterpret_cast<const UChar*>(units.data()),
                     static_cast<int32_t>(units.size()), 0xFFFD, &subs, &status);
  if (U_FAILURE(status)) return "<icu failed>";
  out.resize(static_cast<std::size_t>(length));
  if (substitutions) *substitutions = subs;
  return out;
}

}  // namespace text_test
