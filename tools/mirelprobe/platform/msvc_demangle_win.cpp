#include <windows.h>

#include <dbghelp.h>

#include "msvc_demangle.h"

namespace mirelprobe {

std::string DemangleMsvc(const std::string& name) {
  // Only decorated C++ names start with '?'; others it would hand back unchanged.
  if (name.empty() || name[0] != '?' || name.find('\0') != std::string::npos) return {};
  char text[2048];
  const DWORD length = UnDecorateSymbolName(name.c_str(), text, sizeof text, UNDNAME_COMPLETE);
  if (length == 0 || length >= sizeof text - 1) return {};
  const std::string readable(text, length);
  return readable == name ? std::string() : readable;
}

}  // namespace mirelprobe
