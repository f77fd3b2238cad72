/*
 * Finds the default DLL path from this process's own executable link, and answers a measurement
 * request with an empty result, so measured stays false.
 */
#include <unistd.h>

#include <string>

#include "check_sdk.h"

namespace mirelprobe {

std::string SdkBesideProgram() {
  std::string path(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", &path[0], path.size());
  path.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  const std::size_t slash = path.find_last_of('/');
  // The slash is kept; a failed readlink gives just the file name.
  path.resize(slash == std::string::npos ? 0 : slash + 1);
  return path + "MirelPlayer.dll";
}

// Only Windows can run the SDK's code.
SourceUse MeasureUrlSource(const std::string&, const std::string&, const std::string&, const std::string&,
                           const std::vector<std::size_t>&, std::size_t, std::size_t) {
  return SourceUse{};
}

}  // namespace mirelprobe
