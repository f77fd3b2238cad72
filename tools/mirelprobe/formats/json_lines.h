#pragma once
// Files of one JSON document per line (streams of machines, expect files,
// tallies): lines read in bounded pieces, and documents written on one line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "json_util.h"

namespace mirelprobe {

// Bytes readable past the end of a line a LineReader lends: what a vector
// parser may load beyond its text.
constexpr std::size_t kLinePadding = 64;

class LineReader {
 public:
  // file is read from where it stands and never closed here; limit bounds a line.
  LineReader(std::FILE* file, std::size_t limit);

  // The file is UTF-16 (encoding as DecodeText names it), its mark already read:
  // lines are decoded to UTF-8 as they are read, and a line's limit counts its
  // bytes in the file. Before any Prepend or Next.
  void DecodeUtf16(const char* encoding, bool bigEndian);

  // Bytes already read from the file, to be read first.
  void Prepend(std::string bytes);
  // The next line without its end (LF or CR LF); false at the end of the file.
  // tooLong: the line passed the limit, and its text is dropped.
  bool Next(std::string& line, bool& tooLong);
  // The same, lent: valid until the next call, with kLinePadding bytes readable
  // after it. A line that lies whole in what was read is not copied.
  bool Next(std::string_view& line, bool& tooLong);

  std::uint64_t number() const { return number_; }  // of the line last read, from 1
  std::uint64_t consumed() const { return consumed_; }
  bool failed() const { return failed_; }
  int error() const { return errno_; }
  // What stopped the reading when failed(): the system's error, or the encoding's.
  std::string ErrorText() const;

 private:
  std::FILE* file_;
  std::size_t limit_;
  std::vector<char> buffer_;  // room_ bytes read into, then the padding
  std::size_t room_;
  std::size_t begin_ = 0, end_ = 0;
  bool eof_ = false, failed_ = false;
  int errno_ = 0;
  std::uint64_t number_ = 0, consumed_ = 0;
  const char* utf16_ = nullptr;  // the encoding, when the file is UTF-16
  bool bigEndian_ = false;
  std::string raw_;       // the line being read, as units
  std::string fault_;     // the encoding's, when failed_ for it
  std::string joined_;    // a lent line that is not in the buffer whole

  bool NextPieces(std::string& line, bool& tooLong);

  bool NextUtf16(std::string& line, bool& tooLong);
  void Refill(std::size_t keep);
};

// Whether a line holds nothing but blanks (spaces, tabs, CR).
bool BlankLine(std::string_view line);

// Parses one document within the readers' nesting bound; on failure error is
// prefix + what is wrong and where.
bool ParseDocument(JsonDocument& doc, const std::string& bytes, const std::string& prefix, std::string& error);

// A JSON text (as the pretty writers give it) on one line, with a line feed.
std::string OneLine(const std::string& json);

// A flat object appended to a string as rapidjson's Writer gives it, byte for
// byte, without its stack and checks: a fleet's expect file has a million lines.
// Keys are the tool's own names, which need no escape.
class JsonLineWriter {
 public:
  // inObject: the members go on an object already open with members of its own.
  explicit JsonLineWriter(std::string& out, bool inObject = false) : out_(out), first_(!inObject) {}
  void StartObject() {
    out_ += '{';
    first_ = true;
  }
  void EndObject() { out_ += '}'; }
  void Key(const char* name);
  void String(const char* s, std::size_t length) { Text(s, length, false); }
  // The string when it is plain ASCII (PlainAscii); else false, and nothing written.
  bool PlainString(const char* s, std::size_t length) { return Text(s, length, true); }
  void Bool(bool b) { out_ += b ? "true" : "false"; }
  void Null() { out_ += "null"; }
  void Uint(unsigned n) { Uint64(n); }
  void Uint64(std::uint64_t n);

 private:
  bool Text(const char* s, std::size_t length, bool plainOnly);

  std::string& out_;
  bool first_ = true;
};

// Text made valid UTF-8 (each bad piece U+FFFD) into a writer; into a writer
// of lines with no copy when it is plain ASCII.
template <typename Writer>
void WriteCleanText(Writer& w, const std::string& utf8) {
  const std::string clean = CleanUtf8(utf8);
  w.String(clean.data(), static_cast<rapidjson::SizeType>(clean.size()));
}
void WriteCleanText(JsonLineWriter& w, const std::string& utf8);

}  // namespace mirelprobe
