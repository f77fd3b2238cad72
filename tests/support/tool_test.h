#pragma once
// What mirelprobe's native tests share: a scratch folder, files read whole, and
// JSON output checked against the schema before a test reads it.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "schema_check.h"

namespace mirel_test {

// A folder of its own under the temporary folder, "mirelprobe_<tag>_<pid>",
// empty at the start and removed with everything in it at the end.
class TempDir {
 public:
  explicit TempDir(const std::string& tag)
      : path_(std::filesystem::temp_directory_path() / ("mirelprobe_" + tag + "_" + std::to_string(getpid()))) {
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Writes the bytes to name within the folder (its folders made as needed); the full path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path p = path_ / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  std::string Path(const std::string& name = "") const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Parsed JSON output, after checking it against its definition in the schema; the
// document is kept for the independent validator under the tag and this process.
inline rapidjson::Document Validated(const char* definition, const std::string& json, const std::string& tag) {
  EXPECT_EQ(schema_check::Problem(definition, json), "") << definition << ":\n" << json;
  schema_check::Keep(definition, json, tag + "-" + std::to_string(getpid()));
  rapidjson::Document doc;
  doc.Parse(json.c_str());
  EXPECT_FALSE(doc.HasParseError()) << json;
  return doc;
}

}  // namespace mirel_test
