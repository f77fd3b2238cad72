#pragma once
// Log statements: "[Y/MM/DD hh:mm:ss:SEVERITY:file(line)] operands\n" to
// "debug.log", ERROR and above also to standard error.
#include <cstdint>
#include <ostream>
#include <sstream>

namespace mirel {

enum class Severity : std::int32_t { Info = 0, Warning = 1, Error = 2, Fatal = 3 };

inline bool ShouldLog(Severity severity) { return static_cast<std::int32_t>(severity) >= 0; }

class LogLine {
 public:
  LogLine(const char* file, int line, Severity severity);
  ~LogLine();
  LogLine(const LogLine&) = delete;
  LogLine& operator=(const LogLine&) = delete;

  std::ostream& stream() { return stream_; }

 private:
  const char* file_;
  int line_;
  Severity severity_;
  std::uint32_t saved_error_;
  std::ostringstream stream_;
};

// Lets the statement macro end in a stream expression of type void.
struct LogVoidify {
  void operator&(std::ostream&) {}
};

// Wide (UTF-16) text reaches the line as UTF-8.
std::ostream& operator<<(std::ostream& out, const char16_t* text);

}  // namespace mirel

// When the severity is below the minimum no LogLine is made and no operand is evaluated.
#define MIREL_LOG(severity, file, line)        \
  !::mirel::ShouldLog(severity) ? (void)0 \
                                : ::mirel::LogVoidify() & ::mirel::LogLine((file), (line), (severity)).stream()
