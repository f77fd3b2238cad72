#pragma once
// The native ReadSystemVersionNumbers reports these numbers (at first a current
// Windows 10). The process record is read once: release it to read them again.
#include "gpu/windows_version.h"

inline constexpr mirel::VersionNumbers kStandinWindows10{10, 0, 19045};

void SetStandinVersionNumbers(const mirel::VersionNumbers& numbers);
