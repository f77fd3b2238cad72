#include "json_lines.h"

#include <rapidjson/writer.h>

#include <algorithm>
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

}  // namespace mirelprobe
