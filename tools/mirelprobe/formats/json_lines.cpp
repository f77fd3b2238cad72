#include "json_lines.h"

#include <rapidjson/writer.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstring>

#include "core_interface.h"
#include "reader_limits.h"
#include "text_encoding.h"

namespace mirelprobe {

namespace {

constexpr std::size_t kChunk = 1 << 20;

}  // namespace

LineReader::LineReader(std::FILE* file, std::size_t limit)
    : file_(file), limit_(limit), buffer_(kChunk + kLinePadding), room_(kChunk) {}

void LineReader::DecodeUtf16(const char* encoding, bool bigEndian) {
  utf16_ = encoding;
  bigEndian_ = bigEndian;
}

void LineReader::Prepend(std::string bytes) {
  const std::size_t left = end_ - begin_;
  room_ = std::max(room_, bytes.size() + left);
  std::vector<char> joined(room_ + kLinePadding);
  std::memcpy(joined.data(), bytes.data(), bytes.size());
  std::memcpy(joined.data() + bytes.size(), buffer_.data() + begin_, left);
  buffer_ = std::move(joined);
  begin_ = 0;
  end_ = bytes.size() + left;
}

bool LineReader::Next(std::string& line, bool& tooLong) {
  std::string_view lent;
  if (!Next(lent, tooLong)) return false;
  line.assign(lent.data(), lent.size());
  return true;
}

bool LineReader::Next(std::string_view& line, bool& tooLong) {
  const char* from = buffer_.data() + begin_;
  const char* nl = utf16_ ? nullptr : static_cast<const char*>(std::memchr(from, '\n', end_ - begin_));
  if (nl) {
    const auto take = static_cast<std::size_t>(nl - from);
    tooLong = take > limit_;
    line = std::string_view(from, tooLong ? 0 : take);
    begin_ += take + 1;
    consumed_ += take + 1;
    ++number_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
  }
  if (!(utf16_ ? NextUtf16(joined_, tooLong) : NextPieces(joined_, tooLong))) return false;
  joined_.reserve(joined_.size() + kLinePadding);
  line = joined_;
  return true;
}

// A line that goes on past what was read, put together piece by piece.
bool LineReader::NextPieces(std::string& line, bool& tooLong) {
  line.clear();
  tooLong = false;
  bool any = false;
  for (;;) {
    const char* from = buffer_.data() + begin_;
    const char* nl = static_cast<const char*>(std::memchr(from, '\n', end_ - begin_));
    const std::size_t take = nl ? static_cast<std::size_t>(nl - from) : end_ - begin_;
    any = any || take || nl;
    if (!tooLong) {
      if (line.size() + take > limit_) {
        tooLong = true;
        line.clear();
        line.shrink_to_fit();
      } else {
        line.append(from, take);
      }
    }
    begin_ += take;
    consumed_ += take;
    if (nl) {
      ++begin_;
      ++consumed_;
      break;
    }
    if (eof_ || failed_) {
      if (!any) return false;
      break;
    }
    Refill(0);
  }
  ++number_;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

std::string LineReader::ErrorText() const {
  return fault_.empty() ? std::string(std::strerror(errno_)) : fault_;
}

void LineReader::Refill(std::size_t keep) {
  std::memmove(buffer_.data(), buffer_.data() + begin_, keep);
  begin_ = 0;
  errno = 0;
  const std::size_t want = room_ - keep;
  const std::size_t got = std::fread(buffer_.data() + keep, 1, want, file_);
  end_ = keep + got;
  if (got < want) {
    eof_ = true;
    if (std::ferror(file_)) {
      failed_ = true;
      errno_ = errno;
    }
  }
}

// As Next, over units: the line ends at the unit LF, and the limit counts its
// bytes in the file; it is converted when whole, so that no surrogate pair is cut.
bool LineReader::NextUtf16(std::string& line, bool& tooLong) {
  line.clear();
  raw_.clear();
  tooLong = false;
  bool any = false;
  // LF's byte comes first in a little-endian unit, last in a big-endian one.
  const std::size_t lfByte = bigEndian_ ? 1 : 0;
  for (;;) {
    const std::size_t whole = begin_ + (end_ - begin_) / 2 * 2;
    std::size_t at = begin_;
    bool nl = false;
    while (at < whole) {
      const char* p = static_cast<const char*>(std::memchr(buffer_.data() + at, '\n', whole - at));
      if (!p) {
        at = whole;
        break;
      }
      const auto byte = static_cast<std::size_t>(p - buffer_.data());
      const std::size_t unit = byte - (byte - begin_) % 2;
      if (byte - unit == lfByte && buffer_[unit + 1 - lfByte] == '\0') {
        at = unit;
        nl = true;
        break;
      }
      at = unit + 2;
    }
    any = any || at > begin_ || nl;
    if (!tooLong) {
      if (raw_.size() + (at - begin_) > limit_) {
        tooLong = true;
        raw_.clear();
        raw_.shrink_to_fit();
      } else {
        raw_.append(buffer_.data() + begin_, at - begin_);
      }
    }
    consumed_ += at - begin_;
    begin_ = at;
    if (nl) {
      begin_ += 2;
      consumed_ += 2;
      break;
    }
    if (eof_ || failed_) {
      if (begin_ < end_ && !failed_) {
        // An odd last byte: DecodeText refuses such a file whole; here the lines before it stand.
        failed_ = true;
        fault_ = OddUtf16Error(utf16_);
        consumed_ += end_ - begin_;
        begin_ = end_;
      }
      if (!any) return false;
      break;
    }
    Refill(end_ - begin_);
  }
  ++number_;
  if (!tooLong) line = Utf16ToUtf8(raw_.data(), raw_.size(), bigEndian_);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool BlankLine(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

bool ParseDocument(JsonDocument& doc, const std::string& bytes, const std::string& prefix, std::string& error) {
  if (ParseJsonWithin(bytes, JsonBounds{kMostJsonDepth, bytes.size() + 1}, doc, error)) return true;
  error = prefix + error;
  return false;
}

std::string OneLine(const std::string& json) {
  JsonDocument doc;
  doc.Parse(json.data(), json.size());
  rapidjson::StringBuffer b;
  rapidjson::Writer<rapidjson::StringBuffer> w(b);
  doc.Accept(w);
  return std::string(b.GetString(), b.GetSize()) + "\n";
}

void JsonLineWriter::Key(const char* name) {
  if (!first_) out_ += ',';
  first_ = false;
  out_ += '"';
  out_ += name;
  out_ += "\":";
}

namespace {

// What a byte asks of a string being written: kEscaped (rapidjson's Writer
// escapes it), kNotPlain (CleanUtf8 may change it), both or neither.
constexpr unsigned char kEscaped = 1, kNotPlain = 2;

struct ByteKinds {
  unsigned char of[256] = {};
  constexpr ByteKinds() {
    for (int c = 0; c < 0x20; ++c) of[c] = kEscaped;
    of[static_cast<unsigned char>('"')] = kEscaped;
    of[static_cast<unsigned char>('\\')] = kEscaped;
    for (int c = 0; c < 256; ++c) {
      if (!PlainAsciiByte(static_cast<char>(c))) of[c] |= kNotPlain;
    }
  }
};
constexpr ByteKinds kByteKinds;

}  // namespace

bool JsonLineWriter::Text(const char* s, std::size_t length, bool plainOnly) {
  static const char hex[] = "0123456789ABCDEF";
  const unsigned char asked = plainOnly ? kEscaped | kNotPlain : kEscaped;
  const std::size_t mark = out_.size();
  out_ += '"';
  const char* run = s;  // bytes that go out as they are, from here
  for (const char* p = s; p != s + length; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    const unsigned char kind = kByteKinds.of[c] & asked;
    if (kind == 0) continue;
    if (kind & kNotPlain) {
      out_.resize(mark);
      return false;
    }
    out_.append(run, p);
    run = p + 1;
    out_ += '\\';
    switch (c) {
      case '"': out_ += '"'; break;
      case '\\': out_ += '\\'; break;
      case '\b': out_ += 'b'; break;
      case '\f': out_ += 'f'; break;
      case '\n': out_ += 'n'; break;
      case '\r': out_ += 'r'; break;
      case '\t': out_ += 't'; break;
      default:
        out_ += "u00";
        out_ += hex[c >> 4];
        out_ += hex[c & 0xF];
    }
  }
  out_.append(run, s + length);
  out_ += '"';
  return true;
}

void JsonLineWriter::Uint64(std::uint64_t n) {
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, n);
  out_.append(digits, r.ptr);
}

void WriteCleanText(JsonLineWriter& w, const std::string& utf8) {
  if (w.PlainString(utf8.data(), utf8.size())) return;
  const std::string clean = CleanUtf8(utf8);
  w.String(clean.data(), clean.size());
}

}  // namespace mirelprobe
