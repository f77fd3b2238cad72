#pragma once
// Log statements: "[Y/MM/DD hh:mm:ss:SEVERITY:file(line)] operands\n" to
// "debug.log", ERROR and above also to standard error.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <streambuf>

#include "diagnostics/severity.h"

namespace mirel {

class LogFacility;

inline bool ShouldLog(Severity severity) { return static_cast<std::int32_t>(severity) >= 0; }

// The name a line carries for a named severity (INFO to FATAL); null for any other value.
const char* SeverityName(Severity severity) noexcept;

// One log statement: the constructor writes the prefix, the destructor emits the
// line and gives the caller back its last-error code.
class LogLine {
 public:
  // A line of the process's log.
  LogLine(const char* file, int line, Severity severity);
  LogLine(LogFacility& log, const char* file, int line, Severity severity);
  ~LogLine();
  LogLine(const LogLine&) = delete;
  LogLine& operator=(const LogLine&) = delete;

  std::ostream& stream() { return text_->stream; }

  // The line's bytes: in the object itself while they fit, then on the heap,
  // which is given back when the line ends. When there is no memory to grow, a
  // write fails (the stream marks itself bad) and keeps what fitted; nothing here
  // throws. One byte always stays free, so that the line feed needs no memory.
  class Buffer : public std::streambuf {
   public:
    Buffer() { setp(stack_, stack_ + sizeof stack_ - 1); }
    ~Buffer() override { Release(); }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    // Ends the line with its line feed; returns its bytes' count.
    std::size_t Finish();
    const char* data() const { return pbase(); }
    // Empty again, in the object's own bytes.
    void Release();

   protected:
    int_type overflow(int_type c) override;

   private:
    char stack_[256];
  };

  struct Text {
    Text() : stream(&buffer) {}
    Buffer buffer;
    std::ostream stream;
  };

 private:
  LogFacility& log_;
  Severity severity_;
  std::uint32_t saved_error_;
  // Making a stream takes longer than formatting the line: a statement borrows
  // the process's kept one when no other statement holds it, and makes its own
  // only then.
  bool borrowed_;
  Text* text_;
  std::optional<Text> own_;
};

// Lets the statement macro end in a stream expression of type void.
struct LogVoidify {
  void operator&(std::ostream&) {}
};

// A terminated UTF-16 operand; the line gets it as UTF-8. A type of this
// namespace, so that a statement anywhere finds its insertion by argument lookup.
class WideText {
 public:
  explicit WideText(const char16_t* text) noexcept : text_(text) {}

  // A field width applies to the converted bytes; running out of memory marks the
  // stream bad instead of throwing, like any other insertion.
  friend std::ostream& operator<<(std::ostream& out, WideText text);

 private:
  const char16_t* text_;
};

// Inside this namespace a bare char16_t pointer fails to compile instead of
// printing its address.
std::ostream& operator<<(std::ostream& out, const char16_t* text) = delete;

}  // namespace mirel

// When the severity is below the minimum no LogLine is made and no operand is evaluated.
#define MIREL_LOG(severity, file, line)  \
  !::mirel::ShouldLog(severity) ? (void)0 \
                                : ::mirel::LogVoidify() & ::mirel::LogLine((file), (line), (severity)).stream()
