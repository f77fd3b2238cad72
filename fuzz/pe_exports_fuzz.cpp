// mirelprobe's PE export reader and MSVC demangler over arbitrary bytes: a file
// named on the command line is untrusted, and so is every name in it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "msvc_demangle.h"
#include "pe_exports.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const mirelprobe::PeExports pe = mirelprobe::ReadPeExports(bytes);
  if (pe.status == mirelprobe::PeStatus::kOk) {
    for (const std::string& name : pe.names) mirelprobe::DemangleMsvc(name);
  } else if (pe.problem.empty() || pe.problem.find('\n') != std::string::npos) {
    __builtin_trap();  // every refusal is one line
  }
  mirelprobe::DemangleMsvc(bytes);
  return 0;
}
