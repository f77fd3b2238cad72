#pragma once
// Text helpers every layer of the tool writes with: quoting, counts, columns,
// hex numbers and positions in a file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mirelprobe {

// "0x10DE", "0x80004005".
std::string HexText(std::uint32_t value);

// Whether UTF-8 carries the text unit for unit (no lone surrogate).
bool RoundTripsAsUtf8(std::u16string_view text);

// Valid UTF-8 for output: bad pieces become U+FFFD.
std::string CleanUtf8(const std::string& bytes);
// ASCII without a zero byte, which CleanUtf8 gives back as it is.
constexpr bool PlainAsciiByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u != 0 && u < 0x80;
}
bool PlainAscii(std::string_view bytes);

// "yes", "no".
std::string YesNo(bool b);

// One line of the tool's own on standard error: "mirelprobe: text\n", the text
// escaped, since it names files and quotes what they hold.
std::string ToolLine(const std::string& text);

// The characters UTF-8 text takes on a terminal (each code point one column).
std::size_t TextColumns(const std::string& utf8);

// The text with blanks after it up to width columns; a longer text as it is.
std::string Padded(const std::string& utf8, std::size_t width);

// "0", "256 MiB" (a whole number of MiB), "4095.9 MiB": cut to a tenth, never
// rounded up, so the size shown is never more than the adapter has.
std::string MemoryText(std::uint64_t bytes);

// "0x00000000:0x0000D2E5", the high part first.
std::string LuidText(std::int32_t high, std::uint32_t low);

// The last part of a path, after its last slash or backslash.
std::string FileNameOf(const std::string& path);

// "1 entry", "2 entries".
std::string Count(std::size_t n, const char* one, const char* many);

// Every text from a file or from DXGI passes through here before it reaches a
// terminal: a control character (C0, DEL, C1), a bidirectional control or a line
// or paragraph separator becomes an escape, "\x1B" below 0x80 and "\u202E"
// beyond; bad UTF-8 becomes U+FFFD. Quoted: in double quotes, with the quote
// and the backslash escaped too. keepLineFeeds: line feeds stay (for whole lines of output).
std::string Escape(std::string_view utf8, bool quoted, bool keepLineFeeds = false);

// One field as it is printed bare ("C:\snap\a.json", "2026-12-23T12:00:00Z").
std::string Shown(std::string_view utf8);
// A text in double quotes, for one-line output.
std::string Quote(const std::string& utf8);
std::string Quote(std::u16string_view text);
// A keyword as a line names it: quoted whole up to most units, else its start
// and its length ("abc..." (70 units)), so that a huge one costs a line, not megabytes.
std::string QuoteStart(std::u16string_view text, std::size_t most = 64);

// Breaks every line longer than width characters at spaces (or, in a word too
// long for a line, anywhere), continuing with a deeper indent; width 0 keeps the
// text as it is.
std::string FitToColumns(const std::string& text, std::size_t width);

// "line 2, column 5" of a byte offset into UTF-8 text (columns count characters).
std::string LineAndColumn(const std::string& text, std::size_t offset);

// The name of a JSON value type, for messages ("an object", "a number", ...).
const char* JsonTypeName(int rapidjsonType);

}  // namespace mirelprobe
