#pragma once
// Log statements: "[Y/MM/DD hh:mm:ss:SEVERITY:file(line)] operands\n" to
// "debug.log", ERROR and above also to standard error.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>

namespace mirel {

struct LogPlatform;

enum class Severity : std::int32_t { Info = 0, Warning = 1, Error = 2, Fatal = 3 };

inline bool ShouldLog(Severity severity) { return static_cast<std::int32_t>(severity) >= 0; }

// A log site's source file as its lines name it: the part of the path after the
// last '\\' or '/', the whole path when it has neither.
struct LogSource {
  const char* base;
  std::size_t length;
};

constexpr LogSource LogSourceOf(const char* path) {
  const char* base = path;
  const char* p = path;
  for (; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/') base = p + 1;
  }
  return LogSource{base, static_cast<std::size_t>(p - base)};
}

// One log statement: the constructor writes the prefix, the destructor emits the
// line and gives the caller back its last-error code.
class LogLine {
 public:
  LogLine(const char* file, int line, Severity severity) : LogLine(LogSourceOf(file), line, severity) {}
  // The statement macro finds the base name at build time.
  LogLine(LogSource source, int line, Severity severity);
  ~LogLine();
  LogLine(const LogLine&) = delete;
  LogLine& operator=(const LogLine&) = delete;

  std::ostream& stream() { return text_->stream; }

  // A line's bytes and the stream over them. The text reaches the outputs without
  // a copy, so that emitting a line cannot fail for want of memory.
  struct Text {
    // One heap block, kept from line to line and grown by doubling. A write that
    // finds no memory for more fails (the stream marks itself bad) and keeps what
    // fitted; nothing here throws.
    class Buffer : public std::streambuf {
     public:
      Buffer() = default;
      ~Buffer() override;
      Buffer(const Buffer&) = delete;
      Buffer& operator=(const Buffer&) = delete;

      const char* data() const { return pbase(); }
      std::size_t size() const { return static_cast<std::size_t>(pptr() - pbase()); }
      // Empty again, keeping the block.
      void Clear() { setp(block_, block_ + capacity_); }
      // Where `count` more bytes can be written at the end (growing the block when
      // needed), or null when there is no memory for them. Commit says how far
      // they were written.
      char* Room(std::size_t count) {
        return static_cast<std::size_t>(epptr() - pptr()) >= count || Grow(count) ? pptr() : nullptr;
      }
      void Commit(char* end) { pbump(static_cast<int>(end - pptr())); }

     protected:
      int_type overflow(int_type c) override;
      std::streamsize xsputn(const char* bytes, std::streamsize count) override;

     private:
      // Room for `more` bytes beyond those written; false when there is no memory.
      bool Grow(std::size_t more);
      char* block_ = nullptr;
      std::size_t capacity_ = 0;
    };
    Text() : stream(&buffer) {}
    Buffer buffer;
    std::ostream stream;
  };

 private:
  const LogPlatform* platform_;
  LogSource source_;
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

// When the severity is below the minimum no LogLine is made and no operand is
// evaluated. The file is a literal (or a constant array), whose base name the
// compiler finds: a line only copies it.
#define MIREL_LOG(severity, file, line)  \
  !::mirel::ShouldLog(severity) ? (void)0 \
                                : ::mirel::LogVoidify() & ::mirel::LogLine(MIREL_LOG_SOURCE(file), (line), (severity)).stream()

#define MIREL_LOG_SOURCE(file)                                                    \
  [] {                                                                            \
    constexpr ::mirel::LogSource mirel_log_source = ::mirel::LogSourceOf(file); \
    return mirel_log_source;                                                      \
  }()
