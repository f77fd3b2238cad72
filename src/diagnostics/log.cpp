#include "diagnostics/log.h"

#include <string>

#include "diagnostics/text_convert.h"

// Placeholder: builds the line and drops it.
namespace mirel {

LogLine::LogLine(const char* file, int line, Severity severity)
    : file_(file), line_(line), severity_(severity), saved_error_(0) {}

LogLine::~LogLine() = default;

std::ostream& operator<<(std::ostream& out, const char16_t* text) {
  return out << ConvertWideToUtf8(std::u16string(text));
}

}  // namespace mirel
