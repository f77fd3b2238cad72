#include "diagnostics/text_convert.h"

// Placeholder: unit-for-unit copy, correct for ASCII only.
namespace mirel {

std::u16string ConvertUtf8ToWide(const char* bytes, std::size_t count) {
  std::u16string out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) out.push_back(static_cast<unsigned char>(bytes[i]));
  return out;
}

std::string ConvertWideToUtf8(const char16_t* units, std::size_t count) {
  std::string out;
  out.reserve(count);
  for (std::size_t i = 0; i < count; ++i) out.push_back(static_cast<char>(units[i]));
  return out;
}

}  // namespace mirel
