#include "diagnostics/log.h"

#include <atomic>
#include <charconv>
#include <climits>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "diagnostics/last_error.h"
#include "diagnostics/log_facility.h"
#include "diagnostics/text_convert.h"

namespace mirel {
namespace {

// The pieces of a prefix are put together on the stack and written in a few calls.
char* Put(char* out, const char* text) {
  const std::size_t length = std::strlen(text);
  std::memcpy(out, text, length);
  return out + length;
}

// Decimal, padded on the left with '0' to `width` like a stream field. A 64-bit
// division is a library call in the 32-bit DLL, so a value that fits an int is
// written as one.
char* PutNumber(char* out, long long value, int width) {
  char digits[24];
  const bool fits = value >= INT_MIN && value <= INT_MAX;
  const char* const end = fits ? std::to_chars(digits, digits + sizeof digits, static_cast<int>(value)).ptr
                               : std::to_chars(digits, digits + sizeof digits, value).ptr;
  for (auto n = end - digits; n < width; ++n) *out++ = '0';
  std::memcpy(out, digits, static_cast<std::size_t>(end - digits));
  return out + (end - digits);
}

char* PutSeverityName(char* out, Severity severity) {
  const std::int32_t value = static_cast<std::int32_t>(severity);
  switch (value) {
    case 0:
      return Put(out, "INFO");
    case 1:
      return Put(out, "WARNING");
    case 2:
      return Put(out, "ERROR");
    case 3:
      return Put(out, "FATAL");
    default:
      break;
  }
  if (value > 3) return Put(out, "UNKNOWN");
  // Negated in 64 bits: the lowest 32-bit value has no 32-bit negation.
  return PutNumber(Put(out, "VERBOSE"), -static_cast<long long>(value), 0);
}

// The part of the path after its last '\' or '/'; the whole path when it has neither.
const char* BaseName(const char* path) {
  const char* base = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/') base = p + 1;
  }
  return base;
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
  stream.exceptions(std::ios_base::goodbit);
  stream.clear();
  stream.flags(std::ios_base::skipws | std::ios_base::dec);
  stream.width(0);
  stream.precision(6);
  return text;
}

}  // namespace

LogLine::LogLine(const char* file, int line, Severity severity) : LogLine(ProcessLog(), file, line, severity) {}

LogLine::LogLine(LogFacility& log, const char* file, int line, Severity severity)
    : log_(log), severity_(severity), saved_error_(platform::GetLastErrorCode()), text_(BorrowKeptText()) {
  borrowed_ = text_ != nullptr;
  if (!borrowed_) text_ = &own_.emplace();
  Buffer& buffer = text_->buffer;
  // "[Y/MM/DD hh:mm:ss:SEVERITY:base(line)] ". The fields of the time are ints
  // that a conversion may leave anything in; added up in 64 bits they cannot
  // overflow. At its widest the part before the base name takes 91 bytes.
  const std::tm local = log_.LocalTimeNow();
  char head[128];
  char* p = Put(head, "[");
  p = PutNumber(p, 1900LL + local.tm_year, 0);
  p = PutNumber(Put(p, "/"), 1LL + local.tm_mon, 2);
  p = PutNumber(Put(p, "/"), local.tm_mday, 2);
  p = PutNumber(Put(p, " "), local.tm_hour, 2);
  p = PutNumber(Put(p, ":"), local.tm_min, 2);
  p = PutNumber(Put(p, ":"), local.tm_sec, 2);
  p = Put(PutSeverityName(Put(p, ":"), severity_), ":");
  buffer.sputn(head, p - head);
  const char* const base = BaseName(file);
  buffer.sputn(base, static_cast<std::streamsize>(std::strlen(base)));
  char tail[24];
  p = Put(PutNumber(Put(tail, "("), line, 0), ")] ");
  buffer.sputn(tail, p - tail);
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
