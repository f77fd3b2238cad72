#pragma once
// Log statements: "[Y/MM/DD hh:mm:ss:SEVERITY:file(line)] operands\n" to
// "debug.log", ERROR and above also to standard error.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <sstream>

namespace mirel {

enum class Severity : std::int32_t { Info = 0, Warning = 1, Error = 2, Fatal = 3 };

inline bool ShouldLog(Severity severity) { return static_cast<std::int32_t>(severity) >= 0; }

// One log statement: the constructor writes the prefix, the destructor emits the
// line and gives the caller back its last-error code.
class LogLine {
 public:
  LogLine(const char* file, int line, Severity severity);
  ~LogLine();
  LogLine(const LogLine&) = delete;
  LogLine& operator=(const LogLine&) = delete;

  std::ostream& stream() { return text_->stream; }

  // A string buffer and the stream over it. Its text reaches the outputs without a
  // copy, so that emitting a line cannot fail for want of memory.
  struct Text {
    class Buffer : public std::stringbuf {
     public:
      const char* data() const { return pbase(); }
      std::size_t size() const { return static_cast<std::size_t>(pptr() - pbase()); }
    };
    Text() : stream(&buffer) {}
    Buffer buffer;
    std::ostream stream;
  };

 private:
  const char* file_;
  int line_;
  Severity severity_;
  std::uint32_t saved_error_;
  // Making a stream costs more than writing the line; lines borrow a kept one
  // and make their own only when every kept one is in use.
  Text* text_;
  int slot_;
  std::optional<Text> own_;
};

// Lets the statement macro end in a stream expression of type void.
struct LogVoidify {
  void operator&(std::ostream&) {}
};

// Frees the kept streams; the next line makes them again. Only while no log
// statement runs (the module calls it when FreeLibrary unloads it).
void ReleaseKeptLogTexts() noexcept;

// A terminated UTF-16 operand; the line gets it as UTF-8. A type of this
// namespace, so that a statement anywhere finds its insertion by argument lookup
// (a bare char16_t pointer would print as an address).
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
#define MIREL_LOG(severity, file, line)        \
  !::mirel::ShouldLog(severity) ? (void)0 \
                                : ::mirel::LogVoidify() & ::mirel::LogLine((file), (line), (severity)).stream()
