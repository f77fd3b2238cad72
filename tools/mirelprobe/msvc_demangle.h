#pragma once
// A readable form of the MSVC-decorated names a C++ DLL such as the player SDK
// exports, for the kinds its classes produce (functions and members with simple,
// pointer, enum, class and function-pointer types; constructors, destructors,
// virtual tables). Anything else gives an empty text.
#include <string>

namespace mirelprobe {

std::string DemangleMsvc(const std::string& name);

}  // namespace mirelprobe
