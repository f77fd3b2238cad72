#pragma once
// One run of the tool, output collected rather than printed (tests call it in-process).
#include <string>
#include <vector>

#include "live.h"

namespace mirelprobe {

// args excludes the program name. Returns the exit status; never throws.
int Run(const std::vector<std::string>& args, std::string& out, std::string& err) noexcept;

// Run with another source of the DLL's verdict (tests); null: a build without one.
using LiveProbe = LiveRun (*)(const std::string* keywordText);
int RunWith(const std::vector<std::string>& args, LiveProbe live, std::string& out, std::string& err) noexcept;

}  // namespace mirelprobe
