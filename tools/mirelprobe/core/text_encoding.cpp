#include "text_encoding.h"

#include "core_interface.h"

namespace mirelprobe {

namespace {

bool StartsWith(const std::string& s, const char* prefix, std::size_t n) { return s.compare(0, n, prefix, n) == 0; }

constexpr const char* kSaveAs = "; save it as UTF-8 (with or without a BOM) or UTF-16 with a BOM";

DecodedText Refused(std::string encoding, const std::string& why) {
  DecodedText d;
  d.encoding = encoding;
  d.error = "the file is " + encoding + why + kSaveAs;
  return d;
}

// The four-byte marks first: UTF-32LE's starts like UTF-16LE's.
const char* Utf32Mark(const std::string& bytes) {
  if (StartsWith(bytes, "\xFF\xFE\0\0", 4)) return "UTF-32LE with BOM";
  if (StartsWith(bytes, "\0\0\xFE\xFF", 4)) return "UTF-32BE with BOM";
  return nullptr;
}

}  // namespace

Utf16Mark Utf16MarkOf(const std::string& bytes) {
  Utf16Mark m;
  if (Utf32Mark(bytes)) return m;
  if (StartsWith(bytes, "\xFF\xFE", 2)) m.encoding = "UTF-16LE with BOM";
  if (StartsWith(bytes, "\xFE\xFF", 2)) {
    m.encoding = "UTF-16BE with BOM";
    m.bigEndian = true;
  }
  return m;
}

std::string Utf16ToUtf8(const char* bytes, std::size_t size, bool bigEndian) {
  std::u16string units(size / 2, u'\0');
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i < units.size(); ++i) units[i] = Utf16Unit(p + 2 * i, bigEndian);
  return mirel::ConvertWideToUtf8(units);
}

std::string OddUtf16Error(const char* encoding) {
  return Refused(encoding, ", but its length is an odd number of bytes").error;
}

DecodedText DecodeText(std::string bytes) {
  if (const char* utf32 = Utf32Mark(bytes)) return Refused(utf32, ", which mirelprobe does not read");
  const Utf16Mark mark = Utf16MarkOf(bytes);
  if (mark.encoding) {
    DecodedText d;
    d.encoding = mark.encoding;
    if (bytes.size() % 2 != 0) {
      d.error = OddUtf16Error(mark.encoding);
      return d;
    }
    d.ok = true;
    d.utf8 = Utf16ToUtf8(bytes.data() + 2, bytes.size() - 2, mark.bigEndian);
    return d;
  }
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

std::string NotUtf8Error(const std::string& start, const char* what) {
  const char* encoding = Utf32Mark(start);
  if (!encoding) encoding = Utf16MarkOf(start).encoding;
  if (!encoding) encoding = BomlessUtf16(start);
  if (!encoding) return "";
  return std::string("the file is ") + encoding + "; mirelprobe reads " + what +
         " only in UTF-8, as it writes them (save it as UTF-8 again)";
}

}  // namespace mirelprobe
