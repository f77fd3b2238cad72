#include "diagnostics/log.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "diagnostics/last_error.h"
#include "diagnostics/log_facility.h"
#include "diagnostics/text_convert.h"

namespace mirel {
namespace {

// Copies a terminated text; returns the end of the copy.
char* Put(char* out, const char* text) {
  const std::size_t length = std::strlen(text);
  std::memcpy(out, text, length);
  return out + length;
}

char* PutSeverityName(char* out, Severity severity) {
  if (const char* name = SeverityName(severity)) return Put(out, name);
  const std::int32_t value = static_cast<std::int32_t>(severity);
  if (value > 3) return Put(out, "UNKNOWN");
  // Negated in 64 bits: the lowest 32-bit value has no 32-bit negation.
  return PutDecimal(Put(out, "VERBOSE"), -static_cast<long long>(value), 0);
}

// The part of the path after its last '\' or '/'; the whole path when it has neither.
std::string_view BaseName(const char* path) {
  const char* base = path;
  const char* p = path;
  for (; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/') base = p + 1;
  }
  return std::string_view(base, static_cast<std::size_t>(p - base));
}

// The kept stream: made on first use and never destroyed, so that lines logged
// while the process exits still find it. Between lines it holds no heap memory.
std::atomic<bool> g_kept_busy{false};
bool g_kept_made = false;  // touched only by the statement holding g_kept_busy
alignas(LogLine::Text) unsigned char g_kept_storage[sizeof(LogLine::Text)];

LogLine::Text* BorrowKeptText() {
  if (g_kept_busy.exchange(true, std::memory_order_acquire)) return nullptr;
  if (!g_kept_made) {
    new (g_kept_storage) LogLine::Text();
    g_kept_made = true;
  }
  auto* text = std::launder(reinterpret_cast<LogLine::Text*>(g_kept_storage));
  // The state of a new stream; the prefix sets the fill.
  std::ostream& stream = text->stream;
  if (stream.exceptions() != std::ios_base::goodbit) stream.exceptions(std::ios_base::goodbit);
  if (stream.rdstate() != std::ios_base::goodbit) stream.clear();
  stream.flags(std::ios_base::skipws | std::ios_base::dec);
  stream.width(0);
  stream.precision(6);
  return text;
}

}  // namespace

const char* SeverityName(Severity severity) noexcept {
  switch (static_cast<std::int32_t>(severity)) {
    case 0:
      return "INFO";
    case 1:
      return "WARNING";
    case 2:
      return "ERROR";
    case 3:
      return "FATAL";
    default:
      return nullptr;
  }
}

LogLine::LogLine(const char* file, int line, Severity severity) : LogLine(ProcessLog(), file, line, severity) {}

LogLine::LogLine(LogFacility& log, const char* file, int line, Severity severity)
    : log_(log), severity_(severity), saved_error_(platform::GetLastErrorCode()), text_(BorrowKeptText()) {
  borrowed_ = text_ != nullptr;
  if (!borrowed_) text_ = &own_.emplace();
  Buffer& buffer = text_->buffer;
  // "[Y/MM/DD hh:mm:ss:SEVERITY:base(line)] ", put together on the stack and
  // written in one piece; a base name too long for that goes on its own. Without
  // the base name the prefix takes at most 106 bytes.
  const std::string_view base = BaseName(file);
  char prefix[384];
  char* p = prefix + log_.Stamp(prefix);
  p = Put(PutSeverityName(p, severity_), ":");
  if (base.size() <= sizeof prefix - 128) {
    std::memcpy(p, base.data(), base.size());
    p += base.size();
  } else {
    buffer.sputn(prefix, p - prefix);
    buffer.sputn(base.data(), static_cast<std::streamsize>(base.size()));
    p = prefix;
  }
  p = Put(PutDecimal(Put(p, "("), line, 0), ")] ");
  buffer.sputn(prefix, p - prefix);
  // Later operands with a field width pad with '0' too.
  text_->stream.fill('0');
}

LogLine::~LogLine() {
  // Into the buffer itself: no width left over from an operand pads it, and a
  // stream an operand left failed still gets its line feed.
  const std::size_t count = text_->buffer.Finish();
  log_.Emit(severity_, text_->buffer.data(), count);
  if (borrowed_) {
    text_->buffer.Release();
    g_kept_busy.store(false, std::memory_order_release);
  }
  platform::SetLastErrorCode(saved_error_);
}

void LogLine::Buffer::Release() {
  if (pbase() != stack_) delete[] pbase();
  setp(stack_, stack_ + sizeof stack_ - 1);
}

std::size_t LogLine::Buffer::Finish() {
  *pptr() = '\n';
  return static_cast<std::size_t>(pptr() - pbase()) + 1;
}

LogLine::Buffer::int_type LogLine::Buffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  // Twice the room, the spare byte included; the put area's offsets are ints.
  const std::size_t used = static_cast<std::size_t>(pptr() - pbase());
  const std::size_t capacity = 2 * (static_cast<std::size_t>(epptr() - pbase()) + 1);
  if (capacity > static_cast<std::size_t>(INT_MAX)) return traits_type::eof();
  char* const bigger = new (std::nothrow) char[capacity];
  if (bigger == nullptr) return traits_type::eof();
  std::memcpy(bigger, pbase(), used);
  if (pbase() != stack_) delete[] pbase();
  setp(bigger, bigger + capacity - 1);
  pbump(static_cast<int>(used));
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::ostream& operator<<(std::ostream& out, WideText wide) {
  const char16_t* const text = wide.text_;
  try {
    // An adapter name converts on the stack; a field width applies to the converted bytes.
    return out << Utf8Text(text, std::char_traits<char16_t>::length(text)).view();
  } catch (...) {
    out.setstate(std::ios_base::badbit);
  }
  return out;
}

}  // namespace mirel
