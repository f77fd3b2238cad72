#include "json_lines.h"

#include <rapidjson/writer.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstring>

#include "reader_limits.h"

namespace mirelprobe {

namespace {

constexpr std::size_t kChunk = 1 << 20;

}  // namespace

LineReader::LineReader(std::FILE* file, std::size_t limit) : file_(file), limit_(limit), buffer_(kChunk) {}

void LineReader::Prepend(std::string bytes) {
  const std::size_t left = end_ - begin_;
  std::vector<char> joined(std::max(buffer_.size(), bytes.size() + left));
  std::memcpy(joined.data(), bytes.data(), bytes.size());
  std::memcpy(joined.data() + bytes.size(), buffer_.data() + begin_, left);
  buffer_ = std::move(joined);
  begin_ = 0;
  end_ = bytes.size() + left;
}

bool LineReader::Next(std::string& line, bool& tooLong) {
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
    begin_ = 0;
    errno = 0;
    end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    if (end_ < buffer_.size()) {
      eof_ = true;
      if (std::ferror(file_)) {
        failed_ = true;
        errno_ = errno;
      }
    }
  }
  ++number_;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

bool BlankLine(const std::string& line) {
  return line.find_first_not_of(" \t\r") == std::string::npos;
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

void JsonLineWriter::String(const char* s, std::size_t length) {
  static const char hex[] = "0123456789ABCDEF";
  out_ += '"';
  const char* run = s;  // bytes that go out as they are, from here
  for (const char* p = s; p != s + length; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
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
}

void JsonLineWriter::Uint64(std::uint64_t n) {
  char digits[24];
  const auto r = std::to_chars(digits, digits + sizeof digits, n);
  out_.append(digits, r.ptr);
}

void WriteCleanText(JsonLineWriter& w, const std::string& utf8) {
  if (PlainAscii(utf8)) {
    w.String(utf8.data(), utf8.size());
    return;
  }
  const std::string clean = CleanUtf8(utf8);
  w.String(clean.data(), clean.size());
}

}  // namespace mirelprobe
