#pragma once
// How grave a log line is: the statements name it, the facility routes by it.
#include <cstdint>

namespace mirel {

enum class Severity : std::int32_t { Info = 0, Warning = 1, Error = 2, Fatal = 3 };

}  // namespace mirel
