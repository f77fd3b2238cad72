#pragma once
// A readable form of the MSVC-decorated names a C++ DLL such as the player SDK
// exports, from a well-kept demangler: dbghelp's UnDecorateSymbolName on Windows
// (msvc_demangle_win.cpp), LLVM's Microsoft demangler natively
// (msvc_demangle_native.cpp). A name either cannot read gives an empty text.
#include <string>

namespace mirelprobe {

std::string DemangleMsvc(const std::string& name);

}  // namespace mirelprobe
