#include "diagnostics/log.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "diagnostics/log_file.h"
#include "diagnostics/log_format.h"
#include "diagnostics/log_platform.h"
#include "diagnostics/log_stamp.h"
#include "diagnostics/text_convert.h"

namespace mirel {
namespace {

// Enough for the prefix up to the base name with every field at its widest
// (kStampUnits), a base name of ordinary length, and "(line)] " (kLineUnits).
constexpr std::size_t kStampUnits = 128;
constexpr std::size_t kLineUnits = 16;
constexpr std::size_t kPrefixUnits = kStampUnits + 256 + kLineUnits;

void WriteStandardError(const char* bytes, std::size_t count) {
  std::fwrite(bytes, count, 1, stderr);
  std::fflush(stderr);
}

constexpr LogPlatform kDefaultPlatform = {
    &platform::GetLastErrorCode, &platform::SetLastErrorCode, &platform::ClockSeconds,
    &platform::LocalTimeAt,      &platform::ExecutablePath,   &platform::CurrentDirectory,
    &platform::OpenAppend,       &platform::AppendToFile,     &WriteStandardError,
};

// Streams kept for reuse, made on first use and never destroyed, so that lines
// logged while the process exits still find them.
constexpr int kKeptTexts = 16;

struct KeptText {
  std::atomic<bool> busy;
  bool made;  // touched only by the line holding `busy`
  alignas(LogLine::Text) unsigned char storage[sizeof(LogLine::Text)];

  LogLine::Text* text() { return std::launder(reinterpret_cast<LogLine::Text*>(storage)); }
};

KeptText g_kept[kKeptTexts];

int BorrowKeptText() {
  for (int slot = 0; slot < kKeptTexts; ++slot) {
    std::atomic<bool>& busy = g_kept[slot].busy;
    if (!busy.load(std::memory_order_relaxed) && !busy.exchange(true, std::memory_order_acquire)) return slot;
  }
  return -1;
}

// Back to the state of a new stream (the prefix sets the fill), keeping the
// buffer's memory. The calls that are not plain stores only when needed.
void ResetText(LogLine::Text& text) {
  text.buffer.Clear();
  std::ostream& stream = text.stream;
  if (stream.exceptions() != std::ios_base::goodbit) stream.exceptions(std::ios_base::goodbit);
  if (stream.rdstate() != std::ios_base::goodbit) stream.clear();
  stream.flags(std::ios_base::skipws | std::ios_base::dec);
  stream.width(0);
  stream.precision(6);
}

// Local time now: one clock reading, and a conversion only for a new second.
// Both failures give the zero time, as before; a failed conversion is not kept.
std::tm LocalTimeNow(const LogPlatform& platform) {
  std::tm local{};
  std::int64_t seconds = 0;
  if (!platform.clock_seconds(&seconds)) return local;
  if (g_log_stamp.Find(seconds, local)) return local;
  if (!platform.local_time_at(seconds, &local)) return std::tm{};
  g_log_stamp.Store(seconds, local);
  return local;
}

// Decimal text of `value`, padded on the left with '0' to `width` like a stream field.
char* PutDecimal(char* out, long long value, std::size_t width) {
  if (value >= 0 && value <= 0xFFFFFFFFLL && width <= 1) {
    // Written from its last digit back, once the count is known.
    auto v = static_cast<std::uint32_t>(value);
    std::size_t count = 1;
    for (std::uint32_t rest = v; rest >= 10; rest /= 10) ++count;
    char* const end = out + count;
    char* p = end;
    do {
      *--p = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    return end;
  }
  char digits[24];
  std::size_t count = 0;
  unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value) : value;
  // A 64-bit division is a library call on a 32-bit target; every field of a
  // prefix fits in 32 bits, so only the digits above that take the slow way.
  while (magnitude > 0xFFFFFFFFULL) {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  }
  auto small = static_cast<std::uint32_t>(magnitude);
  do {
    digits[count++] = static_cast<char>('0' + small % 10);
    small /= 10;
  } while (small != 0);
  const std::size_t length = count + (value < 0 ? 1 : 0);
  for (std::size_t i = length; i < width; ++i) *out++ = '0';
  if (value < 0) *out++ = '-';
  while (count > 0) *out++ = digits[--count];
  return out;
}

// A field of two digits, the common case of PutDecimal(out, value, 2).
char* PutTwoDigits(char* out, int value) {
  if (value < 0 || value > 99) return PutDecimal(out, value, 2);
  const auto v = static_cast<unsigned>(value);
  out[0] = static_cast<char>('0' + v / 10);
  out[1] = static_cast<char>('0' + v % 10);
  return out + 2;
}

char* PutText(char* out, const char* text) {
  while (*text != '\0') *out++ = *text++;
  return out;
}

char* PutSeverityName(char* out, std::int32_t value) {
  switch (value) {
    case 0:
      return PutText(out, "INFO");
    case 1:
      return PutText(out, "WARNING");
    case 2:
      return PutText(out, "ERROR");
    case 3:
      return PutText(out, "FATAL");
    default:
      break;
  }
  if (value > 3) return PutText(out, "UNKNOWN");
  // Negated in 64 bits: the lowest 32-bit value has no 32-bit negation.
  return PutDecimal(PutText(out, "VERBOSE"), -static_cast<long long>(value), 0);
}

// "[Y/MM/DD hh:mm:ss:SEVERITY:", at most kStampUnits bytes.
char* PutStampAndSeverity(char* p, const std::tm& local, Severity severity) {
  *p++ = '[';
  p = PutDecimal(p, 1900LL + local.tm_year, 0);
  *p++ = '/';
  p = PutTwoDigits(p, 1 + local.tm_mon);
  *p++ = '/';
  p = PutTwoDigits(p, local.tm_mday);
  *p++ = ' ';
  p = PutTwoDigits(p, local.tm_hour);
  *p++ = ':';
  p = PutTwoDigits(p, local.tm_min);
  *p++ = ':';
  p = PutTwoDigits(p, local.tm_sec);
  *p++ = ':';
  p = PutSeverityName(p, static_cast<std::int32_t>(severity));
  *p++ = ':';
  return p;
}

// "(line)] ", at most kLineUnits bytes.
char* PutLineEnd(char* p, int line) {
  *p++ = '(';
  p = PutDecimal(p, line, 0);
  return PutText(p, ")] ");
}

// The whole prefix into `out`, which has room for kPrefixUnits bytes; null when
// the base name does not fit there.
char* FormatLogPrefix(char* out, const std::tm& local, Severity severity, LogSource source, int line) {
  if (source.length > kPrefixUnits - kStampUnits - kLineUnits) return nullptr;
  char* p = PutStampAndSeverity(out, local, severity);
  std::memcpy(p, source.base, source.length);
  return PutLineEnd(p + source.length, line);
}

// The prefix through the stream: in one write, and only a base name too long for
// the buffer on its own.
void WritePrefix(std::ostream& out, const std::tm& local, Severity severity, LogSource source, int line) {
  // Later operands with a field width pad with '0' too.
  out.fill('0');
  char prefix[kPrefixUnits];
  if (const char* end = FormatLogPrefix(prefix, local, severity, source, line)) {
    out.write(prefix, end - prefix);
    return;
  }
  out.write(prefix, PutStampAndSeverity(prefix, local, severity) - prefix);
  out.write(source.base, static_cast<std::streamsize>(source.length));
  out.write(prefix, PutLineEnd(prefix, line) - prefix);
}

// One write per output.
void EmitLine(const LogPlatform& platform, Severity severity, const char* bytes, std::size_t count) {
  if (static_cast<std::int32_t>(severity) >= static_cast<std::int32_t>(Severity::Error)) {
    platform.write_stderr(bytes, count);
  }
  if (LogHandle file = OpenLogFile(platform)) platform.write_file(file, bytes, count);
}

// The line and its line feed from a copy on the stack, when there was no memory
// for the line feed. Longer than any line of the module, a line is cut to fit.
constexpr std::size_t kSpareLineBytes = 1024;

void EmitWithLineFeed(const LogPlatform& platform, Severity severity, const char* bytes, std::size_t count) {
  char line[kSpareLineBytes];
  const std::size_t kept = count < kSpareLineBytes - 1 ? count : kSpareLineBytes - 1;
  std::memcpy(line, bytes, kept);
  line[kept] = '\n';
  EmitLine(platform, severity, line, kept + 1);
}

}  // namespace

const LogPlatform& DefaultLogPlatform() { return kDefaultPlatform; }

StampCache g_log_stamp;

void WriteSeverityName(std::ostream& out, Severity severity) {
  char name[32];
  out.write(name, PutSeverityName(name, static_cast<std::int32_t>(severity)) - name);
}

const char* SourceBaseName(const char* path) { return LogSourceOf(path).base; }

void WriteLogPrefix(std::ostream& out, const std::tm& local, Severity severity, const char* file, int line) {
  WritePrefix(out, local, severity, LogSourceOf(file), line);
}

LogLine::LogLine(LogSource source, int line, Severity severity)
    : platform_(&CurrentLogPlatform()),
      source_(source),
      line_(line),
      severity_(severity),
      saved_error_(platform_->get_last_error()),
      text_(nullptr),
      slot_(BorrowKeptText()) {
  if (slot_ < 0) {
    text_ = &own_.emplace();
  } else {
    KeptText& kept = g_kept[slot_];
    if (kept.made) {
      ResetText(*kept.text());
    } else {
      new (kept.storage) Text();
      kept.made = true;
    }
    text_ = kept.text();
  }
  const std::tm local = LocalTimeNow(*platform_);
  // Straight into the line's buffer; through the stream only when it has no
  // memory for the prefix or the base name is too long for one piece.
  if (char* room = text_->buffer.Room(kPrefixUnits)) {
    if (char* end = FormatLogPrefix(room, local, severity_, source_, line_)) {
      text_->stream.fill('0');  // later operands with a field width pad with '0' too
      text_->buffer.Commit(end);
      return;
    }
  }
  WritePrefix(text_->stream, local, severity_, source_, line_);
}

LogLine::~LogLine() {
  // Into the buffer itself: no width left over from an operand pads it, and a
  // stream an operand left failed still gets its line feed. An operand that found
  // no memory can leave the buffer full, and growing it for the line feed can
  // fail the same way.
  const bool fed = text_->buffer.sputc('\n') != std::char_traits<char>::eof();
  const LogPlatform& platform = *platform_;
  if (fed) {
    EmitLine(platform, severity_, text_->buffer.data(), text_->buffer.size());
  } else {
    EmitWithLineFeed(platform, severity_, text_->buffer.data(), text_->buffer.size());
  }
  if (slot_ >= 0) g_kept[slot_].busy.store(false, std::memory_order_release);
  platform.set_last_error(saved_error_);
}

LogLine::Text::Buffer::~Buffer() { delete[] block_; }

bool LogLine::Text::Buffer::Grow(std::size_t more) {
  const std::size_t used = size();
  // The put area's offsets are ints.
  constexpr std::size_t kMost = static_cast<std::size_t>(INT_MAX);
  if (more > kMost - used) return false;
  // Any line of the module fits the first block. No wrap: capacity_ <= kMost.
  std::size_t capacity = capacity_ == 0 ? 512 : 2 * capacity_;
  if (capacity > kMost) capacity = kMost;
  if (capacity < used + more) capacity = used + more;
  char* const bigger = new (std::nothrow) char[capacity];
  if (bigger == nullptr) return false;
  if (used != 0) std::memcpy(bigger, block_, used);
  delete[] block_;
  block_ = bigger;
  capacity_ = capacity;
  setp(block_, block_ + capacity_);
  pbump(static_cast<int>(used));
  return true;
}

LogLine::Text::Buffer::int_type LogLine::Text::Buffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  if (pptr() == epptr() && !Grow(1)) return traits_type::eof();
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize LogLine::Text::Buffer::xsputn(const char* bytes, std::streamsize count) {
  if (count <= 0) return 0;
  auto wanted = static_cast<std::size_t>(count);
  std::size_t room = static_cast<std::size_t>(epptr() - pptr());
  // What fits, when there is no memory for the rest.
  if (room < wanted && Grow(wanted)) room = wanted;
  const std::size_t written = room < wanted ? room : wanted;
  if (written == 0) return 0;
  std::memcpy(pptr(), bytes, written);
  pbump(static_cast<int>(written));
  return static_cast<std::streamsize>(written);
}

void ReleaseKeptLogTexts() noexcept {
  for (KeptText& kept : g_kept) {
    if (!kept.made) continue;
    kept.text()->~Text();
    kept.made = false;
  }
}

std::ostream& operator<<(std::ostream& out, WideText wide) {
  const char16_t* const text = wide.text_;
  // Like any other insertion, running out of memory marks the stream bad instead of throwing.
  try {
    // An adapter name converts on the stack; a field width applies to the converted bytes.
    return out << Utf8Text(text, std::char_traits<char16_t>::length(text)).view();
  } catch (...) {
    out.setstate(std::ios_base::badbit);
  }
  return out;
}

}  // namespace mirel
