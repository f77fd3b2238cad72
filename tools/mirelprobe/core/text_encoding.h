#pragma once
// The encodings a saved file comes in: UTF-8 with or without a byte-order mark,
// and UTF-16 with one (what Windows PowerShell 5.1's ">" writes). Every reader
// of the tool's input files takes its text through here.
#include <cstddef>
#include <string>

namespace mirelprobe {

struct DecodedText {
  bool ok = false;
  std::string utf8;      // the text without its byte-order mark
  std::string encoding;  // "UTF-8", "UTF-8 with BOM", "UTF-16LE with BOM", "UTF-16BE with BOM"
  std::string error;     // when !ok: the encoding found, and what to do about it
};

// UTF-16 is taken only with its byte-order mark; UTF-32 is refused by name.
DecodedText DecodeText(std::string bytes);

// The UTF-16 that DecodeText takes a text for, by its mark (encoding null: none).
struct Utf16Mark {
  const char* encoding = nullptr;  // "UTF-16LE with BOM" or "UTF-16BE with BOM"
  bool bigEndian = false;
};
Utf16Mark Utf16MarkOf(const std::string& bytes);

// One UTF-16 unit from its two bytes.
inline char16_t Utf16Unit(const unsigned char* p, bool bigEndian) {
  return static_cast<char16_t>(bigEndian ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]));
}

// Whole units of bytes (a last odd byte left out) to UTF-8, each unpaired
// surrogate one U+FFFD, as DecodeText converts them.
std::string Utf16ToUtf8(const char* bytes, std::size_t size, bool bigEndian);

// Why DecodeText refuses UTF-16 of an odd number of bytes.
std::string OddUtf16Error(const char* encoding);

// "UTF-16LE without BOM" (or BE) when text that was taken as UTF-8 looks like
// ASCII in UTF-16 without its mark (a NUL in every other byte); else null. For
// the message of a reader that cannot make sense of the text.
const char* BomlessUtf16(const std::string& bytes);

// For the readers of files the tool writes itself in UTF-8 (expect files,
// tallies): why a file that starts with these bytes is in another encoding, or
// "" when it may be UTF-8. what names the file ("an expect file").
std::string NotUtf8Error(const std::string& start, const char* what);

}  // namespace mirelprobe
