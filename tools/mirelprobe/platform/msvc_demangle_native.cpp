#include <llvm/Demangle/Demangle.h>

#include <cstdlib>
#include <memory>

#include "msvc_demangle.h"

namespace mirelprobe {

std::string DemangleMsvc(const std::string& name) {
  std::size_t read = 0;
  int status = 0;
  // The demangler's text comes from malloc.
  const std::unique_ptr<char, decltype(&std::free)> text(llvm::microsoftDemangle(name, &read, &status), &std::free);
  // A name with more after what was read is not one decorated name.
  if (!text || status != llvm::demangle_success || read != name.size()) return {};
  return text.get();
}

}  // namespace mirelprobe
