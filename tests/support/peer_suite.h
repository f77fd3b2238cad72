#pragma once
// The peer test suites lie in the shared folder beside the clone; a clone on its
// own lacks them, and their tests then skip and say so rather than fail.
#include <filesystem>
#include <string>

namespace mirel_test {

// Empty when the folder is there; else why its tests skip.
inline std::string MissingPeerSuite(const std::string& folder) {
  std::error_code ec;
  if (std::filesystem::is_directory(folder, ec)) return {};
  return "no peer suite at " + folder + ": it comes with the shared folder beside the clone";
}

}  // namespace mirel_test
