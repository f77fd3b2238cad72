#include "diagnostics/log.h"

#include <atomic>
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

// Back to the state of a new stream (the prefix sets the fill), keeping the buffer's memory.
void ResetText(LogLine::Text& text) {
  text.buffer.str(std::string());
  text.stream.exceptions(std::ios_base::goodbit);
  text.stream.clear();
  text.stream.flags(std::ios_base::skipws | std::ios_base::dec);
  text.stream.width(0);
  text.stream.precision(6);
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

const char* SourceBaseName(const char* path) {
  const char* base = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/') base = p + 1;
  }
  return base;
}

void WriteLogPrefix(std::ostream& out, const std::tm& local, Severity severity, const char* file, int line) {
  // Later operands with a field width pad with '0' too.
  out.fill('0');
  // The whole prefix in one write; only a base name too long for the buffer goes on its own.
  char prefix[kPrefixUnits];
  char* p = prefix;
  *p++ = '[';
  p = PutDecimal(p, 1900LL + local.tm_year, 0);
  *p++ = '/';
  p = PutDecimal(p, 1LL + local.tm_mon, 2);
  *p++ = '/';
  p = PutDecimal(p, local.tm_mday, 2);
  *p++ = ' ';
  p = PutDecimal(p, local.tm_hour, 2);
  *p++ = ':';
  p = PutDecimal(p, local.tm_min, 2);
  *p++ = ':';
  p = PutDecimal(p, local.tm_sec, 2);
  *p++ = ':';
  p = PutSeverityName(p, static_cast<std::int32_t>(severity));
  *p++ = ':';

  const char* base = SourceBaseName(file);
  const char* const room_end = prefix + sizeof(prefix) - kLineUnits;
  while (*base != '\0' && p < room_end) *p++ = *base++;
  if (*base != '\0') {
    out.write(prefix, p - prefix);
    out.write(base, static_cast<std::streamsize>(std::strlen(base)));
    p = prefix;
  }

  *p++ = '(';
  p = PutDecimal(p, line, 0);
  p = PutText(p, ")] ");
  out.write(prefix, p - prefix);
}

LogLine::LogLine(const char* file, int line, Severity severity)
    : file_(file), line_(line), severity_(severity), saved_error_(0), text_(nullptr), slot_(BorrowKeptText()) {
  const LogPlatform& platform = CurrentLogPlatform();
  saved_error_ = platform.get_last_error();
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
  WriteLogPrefix(text_->stream, LocalTimeNow(platform), severity_, file_, line_);
}

LogLine::~LogLine() {
  // Into the buffer itself: no width left over from an operand pads it, and a
  // stream an operand left failed still gets its line feed. (A string buffer has
  // nothing to flush.) An operand that failed for want of memory can leave the
  // buffer full, and growing it for the line feed can fail the same way.
  bool fed = false;
  try {
    fed = text_->buffer.sputc('\n') != std::char_traits<char>::eof();
  } catch (...) {
  }
  const LogPlatform& platform = CurrentLogPlatform();
  if (fed) {
    EmitLine(platform, severity_, text_->buffer.data(), text_->buffer.size());
  } else {
    EmitWithLineFeed(platform, severity_, text_->buffer.data(), text_->buffer.size());
  }
  if (slot_ >= 0) g_kept[slot_].busy.store(false, std::memory_order_release);
  platform.set_last_error(saved_error_);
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
