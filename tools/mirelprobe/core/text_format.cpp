#include "text_format.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cstdio>

#include "core_interface.h"

namespace mirelprobe {

namespace {

std::size_t Columns(const std::string& utf8, std::size_t from, std::size_t to) {
  std::size_t n = 0;
  for (std::size_t i = from; i < to; ++i) n += (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
  return n;
}

// The byte position after at most columns characters from from.
std::size_t Advance(const std::string& utf8, std::size_t from, std::size_t end, std::size_t columns) {
  std::size_t i = from;
  while (i < end && columns > 0) {
    ++i;
    while (i < end && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++i;
    --columns;
  }
  return i;
}

void FitLine(const std::string& line, std::size_t width, std::string& out) {
  if (width == 0 || Columns(line, 0, line.size()) <= width) {
    out += line + "\n";
    return;
  }
  std::size_t indent = 0;
  while (indent < line.size() && line[indent] == ' ') ++indent;
  const std::size_t more = indent + 4 < width / 2 ? indent + 4 : width / 2;
  std::size_t pos = 0;
  bool firstPiece = true;
  while (pos < line.size()) {
    const std::size_t lead = firstPiece ? 0 : more;
    const std::size_t room = width - lead;
    if (Columns(line, pos, line.size()) <= room) {
      out += std::string(lead, ' ') + line.substr(pos) + "\n";
      return;
    }
    const std::size_t limit = Advance(line, pos, line.size(), room);
    std::size_t cut = line.rfind(' ', limit);
    const std::size_t minCut = firstPiece ? indent : pos;
    std::size_t next;
    if (cut == std::string::npos || cut <= minCut) {
      cut = limit;  // one word longer than the line
      next = limit;
    } else {
      next = cut + 1;
    }
    std::size_t keep = cut;
    while (keep > pos && line[keep - 1] == ' ') --keep;  // no trailing blanks before the break
    out += std::string(lead, ' ') + line.substr(pos, keep - pos) + "\n";
    pos = next;
    while (pos < line.size() && line[pos] == ' ') ++pos;
    firstPiece = false;
  }
}

}  // namespace

std::string YesNo(bool b) { return b ? "yes" : "no"; }

std::string ToolLine(const std::string& text) { return "mirelprobe: " + Shown(text) + "\n"; }

std::size_t TextColumns(const std::string& utf8) { return Columns(utf8, 0, utf8.size()); }

std::string Padded(const std::string& utf8, std::size_t width) {
  const std::size_t columns = TextColumns(utf8);
  return columns >= width ? utf8 : utf8 + std::string(width - columns, ' ');
}

std::string MemoryText(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = 1u << 20;
  if (bytes == 0) return "0";
  if (bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  // Whole numbers: a double would round 4294967295 bytes up to 4096.0 MiB.
  const std::uint64_t tenth = bytes % kMiB * 10 / kMiB;
  return std::to_string(bytes / kMiB) + "." + std::to_string(tenth) + " MiB";
}

std::string LuidText(std::int32_t high, std::uint32_t low) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%08X:0x%08X", static_cast<unsigned>(high), static_cast<unsigned>(low));
  return buf;
}

std::string HexText(std::uint32_t value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(value));
  return buf;
}

bool RoundTripsAsUtf8(std::u16string_view text) {
  const std::string utf8 = mirel::ConvertWideToUtf8(text);
  return mirel::ConvertUtf8ToWide(utf8.data(), utf8.size()) == text;
}

bool PlainAscii(std::string_view bytes) { return std::all_of(bytes.begin(), bytes.end(), PlainAsciiByte); }

std::string CleanUtf8(const std::string& bytes) {
  // Plain ASCII comes back as it is; only other bytes need the round trip.
  if (PlainAscii(bytes)) return bytes;
  return mirel::ConvertWideToUtf8(mirel::ConvertUtf8ToWide(bytes.data(), bytes.size()));
}

std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

namespace {

// Characters a terminal acts on or that reorder what follows: C0 and DEL, C1,
// the bidirectional marks, embeddings, overrides and isolates, and the Unicode
// line and paragraph separators.
bool NeedsEscape(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

std::string Escape(std::string_view utf8, bool quoted, bool keepLineFeeds) {
  const std::string clean = CleanUtf8(std::string(utf8));
  std::string out;
  out.reserve(clean.size() + (quoted ? 2 : 0));
  if (quoted) out += '"';
  for (std::size_t i = 0; i < clean.size();) {
    const unsigned char lead = static_cast<unsigned char>(clean[i]);
    const std::size_t length = std::min<std::size_t>(lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4, clean.size() - i);
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) c = c << 6 | (static_cast<unsigned char>(clean[i + k]) & 0x3F);
    if (quoted && (c == '"' || c == '\\')) {
      out += '\\';
      out += static_cast<char>(c);
    } else if (NeedsEscape(c) && !(keepLineFeeds && c == '\n')) {
      char buf[8];
      std::snprintf(buf, sizeof buf, c < 0x80 ? "\\x%02X" : "\\u%04X", static_cast<unsigned>(c));
      out += buf;
    } else {
      out.append(clean, i, length);
    }
    i += length;
  }
  if (quoted) out += '"';
  return out;
}

std::string Shown(std::string_view utf8) { return Escape(utf8, false); }

std::string Quote(const std::string& utf8) { return Escape(utf8, true); }

std::string QuoteStart(std::u16string_view text, std::size_t most) {
  if (text.size() <= most) return Quote(text);
  return Quote(text.substr(0, most)) + "... (" + std::to_string(text.size()) + " units)";
}

std::string Quote(std::u16string_view text) { return Quote(mirel::ConvertWideToUtf8(text.data(), text.size())); }

std::string FitToColumns(const std::string& text, std::size_t width) {
  if (width == 0) return text;
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    FitLine(text.substr(start, end - start), width, out);
    start = end + 1;
  }
  // FitLine ends every piece with a line feed; the last line of text may have had none.
  if (!text.empty() && text.back() != '\n' && !out.empty()) out.pop_back();
  return out;
}

std::string LineAndColumn(const std::string& text, std::size_t offset) {
  std::size_t line = 1, column = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++line;
      column = 1;
    } else if ((c & 0xC0) != 0x80) {
      ++column;  // continuation bytes belong to the character before
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

const char* JsonTypeName(int type) {
  switch (type) {
    case rapidjson::kNullType: return "null";
    case rapidjson::kFalseType: return "false";
    case rapidjson::kTrueType: return "true";
    case rapidjson::kObjectType: return "an object";
    case rapidjson::kArrayType: return "an array";
    case rapidjson::kStringType: return "a string";
    case rapidjson::kNumberType: return "a number";
  }
  return "a value";
}

}  // namespace mirelprobe
