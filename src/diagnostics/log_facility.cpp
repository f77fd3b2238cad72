#include "diagnostics/log_facility.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>

namespace mirel {
namespace {

constexpr char16_t kLogName[] = u"debug.log";
constexpr std::size_t kLogNameUnits = sizeof(kLogName) / sizeof(kLogName[0]) - 1;

class LogLock {
 public:
  LogLock() { LockLog(); }
  ~LogLock() { UnlockLog(); }
  LogLock(const LogLock&) = delete;
  LogLock& operator=(const LogLock&) = delete;
};

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool HasDrive(const char16_t* text, std::size_t length) {
  return length >= 2 && text[1] == u':' &&
         ((text[0] >= u'A' && text[0] <= u'Z') || (text[0] >= u'a' && text[0] <= u'z'));
}

void AppendLogName(char16_t* out, std::size_t length) {
  for (std::size_t i = 0; i < kLogNameUnits; ++i) out[length + i] = kLogName[i];
  out[length + kLogNameUnits] = u'\0';
}

// The executable's path cut after its last backslash (only '\' is looked for; a
// path without one stays whole), plus "debug.log".
void ExecutableLogPath(const char16_t* exe, std::size_t length, char16_t* out) {
  std::size_t keep = length;
  while (keep > 0 && exe[keep - 1] != u'\\') --keep;
  if (keep == 0) keep = length;
  for (std::size_t i = 0; i < keep; ++i) out[i] = exe[i];
  AppendLogName(out, keep);
}

// A directory and "debug.log": trailing separators go, except the one after a
// drive, a leading one, and a pair that is all there is (C:\\ and \\ stay; a
// longer run becomes one); then one backslash unless the text ends in a separator,
// is empty or is just a drive.
void JoinLogPath(const char16_t* dir, std::size_t length, char16_t* out) {
  const std::size_t start = HasDrive(dir, length) ? 2 : 0;
  std::size_t end = length;
  while (end > start && IsSeparator(dir[end - 1])) --end;
  if (end == start) {
    const std::size_t run = length - start;
    end = start + (run == 2 ? 2 : (run > 0 ? 1 : 0));
  }
  for (std::size_t i = 0; i < end; ++i) out[i] = dir[i];
  if (end > 0 && !IsSeparator(out[end - 1]) && !(end == 2 && start == 2)) out[end++] = u'\\';
  AppendLogName(out, end);
}

}  // namespace

void WriteStandardError(const char* bytes, std::size_t count) {
  std::fwrite(bytes, count, 1, stderr);
  std::fflush(stderr);
}

char* PutDecimal(char* out, long long value, int width) {
  char digits[24];
  // A 64-bit division is a library call in the 32-bit DLL, so a value that fits
  // an int is written as one.
  const bool fits = value >= INT_MIN && value <= INT_MAX;
  const char* const end = fits ? std::to_chars(digits, digits + sizeof digits, static_cast<int>(value)).ptr
                               : std::to_chars(digits, digits + sizeof digits, value).ptr;
  for (auto n = end - digits; n < width; ++n) *out++ = '0';
  std::memcpy(out, digits, static_cast<std::size_t>(end - digits));
  return out + (end - digits);
}

namespace {

// "[Y/MM/DD hh:mm:ss:". The fields are ints that a conversion may leave anything
// in; added up in 64 bits they cannot overflow.
std::size_t WriteStamp(const std::tm& local, char* out) {
  char* p = out;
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
  return static_cast<std::size_t>(p - out);
}

}  // namespace

std::size_t LogFacility::Stamp(char* out) {
  std::int64_t seconds = 0;
  if (!platform_.clock_seconds(&seconds)) return WriteStamp(std::tm{}, out);
  {
    LogLock lock;
    if (has_stamp_ && stamp_seconds_ == seconds) {
      std::memcpy(out, stamp_, stamp_length_);
      return stamp_length_;
    }
  }
  std::tm local{};
  // A failed conversion is not kept: the next line tries again.
  if (!platform_.local_time_at(seconds, &local)) return WriteStamp(std::tm{}, out);
  const std::size_t length = WriteStamp(local, out);
  LogLock lock;
  has_stamp_ = true;
  stamp_seconds_ = seconds;
  std::memcpy(stamp_, out, length);
  stamp_length_ = length;
  return length;
}

void LogFacility::Emit(Severity severity, const char* bytes, std::size_t count) {
  if (static_cast<std::int32_t>(severity) >= static_cast<std::int32_t>(Severity::Error)) {
    platform_.write_stderr(bytes, count);
  }
  LogLock lock;
  if (LogHandle file = OpenFile()) Write(file, bytes, count);
}

// A line never starts where a torn one ended: after a short write, or on a file
// found ending inside a line, a line feed goes first. A line whose line feed
// cannot be written is not written either, so it cannot be glued on.
void LogFacility::Write(LogHandle file, const char* bytes, std::size_t count) {
  if (mid_line_) {
    if (platform_.write_file(file, "\n", 1) != 1) return;
    mid_line_ = false;
  }
  const std::size_t written = platform_.write_file(file, bytes, count);
  // Nothing written leaves the file as it was.
  if (written != 0 && written < count) mid_line_ = true;
}

// Beside the executable, else in the current directory, whose path then stays:
// a later try starts from it. Every failure leaves the file not open.
LogHandle LogFacility::OpenFile() {
  if (file_ != nullptr) return file_;
  if (!has_path_) {
    char16_t exe[kLogPathReadUnits];
    const std::uint32_t length = platform_.executable_path(exe, kLogPathReadUnits);
    // A failed or cut read would name some other folder; leave it to the fallback.
    if (length != 0 && length < kLogPathReadUnits) {
      ExecutableLogPath(exe, length, path_);
      has_path_ = true;
    }
  }
  if (has_path_) file_ = platform_.open_append(path_);
  if (file_ != nullptr) return Opened();

  char16_t dir[kLogPathReadUnits];
  const std::uint32_t length = platform_.current_directory(dir, kLogPathReadUnits);
  if (length == 0 || length > kLogPathReadUnits) return nullptr;
  JoinLogPath(dir, length, path_);
  has_path_ = true;
  file_ = platform_.open_append(path_);
  return file_ != nullptr ? Opened() : nullptr;
}

LogHandle LogFacility::Opened() {
  mid_line_ = platform_.ends_mid_line(path_);
  return file_;
}

}  // namespace mirel
