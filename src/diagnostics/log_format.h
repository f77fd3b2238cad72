#pragma once
// The pieces of a line's prefix.
#include <cstdint>
#include <ctime>
#include <ostream>

#include "diagnostics/log.h"

namespace mirel {

// "INFO", "WARNING", "ERROR", "FATAL", "VERBOSE<n>" for -n, "UNKNOWN" above FATAL.
void WriteSeverityName(std::ostream& out, Severity severity);

// The part after the last '\' or '/'; the whole path when it has neither.
const char* SourceBaseName(const char* path);

// "[Y/MM/DD hh:mm:ss:SEVERITY:base(line)] ", leaving the fill at '0'.
void WriteLogPrefix(std::ostream& out, const std::tm& local, Severity severity, const char* file, int line);

}  // namespace mirel
