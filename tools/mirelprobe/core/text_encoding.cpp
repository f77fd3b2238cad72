#include "text_encoding.h"

#include "core_interface.h"

namespace mirelprobe {

namespace {

bool StartsWith(const std::string& s, const char* prefix, std::size_t n) { return s.compare(0, n, prefix, n) == 0; }

DecodedText Refused(std::string encoding, const std::string& why) {
  DecodedText d;
  d.encoding = encoding;
  d.error = "the file is " + encoding + why + "; save it as UTF-8 (with or without a BOM) or UTF-16 with a BOM";
  return d;
}

// Units from byte pairs; the conversion makes one U+FFFD of each unpaired surrogate.
DecodedText FromUtf16(const std::string& bytes, bool bigEndian, const char* encoding) {
  if (bytes.size() % 2 != 0) return Refused(encoding, ", but its length is an odd number of bytes");
  std::u16string units((bytes.size() - 2) / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    const auto a = static_cast<unsigned char>(bytes[2 + 2 * i]);
    const auto b = static_cast<unsigned char>(bytes[3 + 2 * i]);
    units[i] = static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
  }
  DecodedText d;
  d.ok = true;
  d.encoding = encoding;
  d.utf8 = mirel::ConvertWideToUtf8(units);
  return d;
}

}  // namespace

DecodedText DecodeText(std::string bytes) {
  // The four-byte marks first: UTF-32LE's starts like UTF-16LE's.
  if (StartsWith(bytes, "\xFF\xFE\0\0", 4)) return Refused("UTF-32LE with BOM", ", which mirelprobe does not read");
  if (StartsWith(bytes, "\0\0\xFE\xFF", 4)) return Refused("UTF-32BE with BOM", ", which mirelprobe does not read");
  if (StartsWith(bytes, "\xFF\xFE", 2)) return FromUtf16(bytes, false, "UTF-16LE with BOM");
  if (StartsWith(bytes, "\xFE\xFF", 2)) return FromUtf16(bytes, true, "UTF-16BE with BOM");
  DecodedText d;
  if (StartsWith(bytes, "\xEF\xBB\xBF", 3)) {
    d.encoding = "UTF-8 with BOM";
    bytes.erase(0, 3);
  } else {
    d.encoding = "UTF-8";
  }
  d.ok = true;
  d.utf8 = std::move(bytes);
  return d;
}

const char* BomlessUtf16(const std::string& bytes) {
  if (bytes.size() < 4) return nullptr;
  if (bytes[0] != '\0' && bytes[1] == '\0' && bytes[2] != '\0' && bytes[3] == '\0') return "UTF-16LE without BOM";
  if (bytes[0] == '\0' && bytes[1] != '\0' && bytes[2] == '\0' && bytes[3] != '\0') return "UTF-16BE without BOM";
  return nullptr;
}

}  // namespace mirelprobe
