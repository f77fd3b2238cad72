#pragma once
// The encodings a saved file comes in: UTF-8 with or without a byte-order mark,
// and UTF-16 with one (what Windows PowerShell 5.1's ">" writes). Every reader
// of the tool's input files takes its text through here.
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

// "UTF-16LE without BOM" (or BE) when text that was taken as UTF-8 looks like
// ASCII in UTF-16 without its mark (a NUL in every other byte); else null. For
// the message of a reader that cannot make sense of the text.
const char* BomlessUtf16(const std::string& bytes);

}  // namespace mirelprobe
