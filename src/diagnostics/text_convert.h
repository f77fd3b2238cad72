#pragma once
// UTF-8 <-> UTF-16 conversion. Total: malformed input becomes U+FFFD, never an error.
#include <cstddef>
#include <string>
#include <string_view>

namespace mirel {

std::u16string ConvertUtf8ToWide(const char* bytes, std::size_t count);
std::string ConvertWideToUtf8(const char16_t* units, std::size_t count);

inline std::string ConvertWideToUtf8(std::u16string_view text) {
  return ConvertWideToUtf8(text.data(), text.size());
}

}  // namespace mirel
