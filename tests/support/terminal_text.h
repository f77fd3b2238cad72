#pragma once
// What a terminal would act on in text the tool prints, checked without the
// tool's own escaping: C0 but the line feed, DEL, C1, the bidirectional controls
// and the line and paragraph separators.
#include <cstdio>
#include <string>

namespace mirel_test {

// Empty when the text has none; else the first one as U+XXXX and the text around it.
inline std::string RawControl(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (i + length > text.size()) length = text.size() - i;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    const bool bad = (c < 0x20 && c != '\n') || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E ||
                     c == 0x200F || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
    if (bad) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
      return std::string(buf) + " in: " + text.substr(i < 40 ? 0 : i - 40, 80);
    }
    i += length;
  }
  return "";
}

}  // namespace mirel_test
