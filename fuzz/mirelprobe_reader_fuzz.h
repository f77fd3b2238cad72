#pragma once
// One of mirelprobe's readers over arbitrary bytes, reached as a customer's file
// reaches it: written where the tool reads it and replayed through the tool's
// own entry point, in text and under --json. Whatever the bytes, the status is
// one the file may cause, --json gives one document of valid UTF-8, and the text
// carries no control character but its line feeds. The fuzz stage's time and
// memory limits per input bound the rest.
#include <rapidjson/document.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <system_error>
#include <vector>

#include "hostile_files.h"
#include "run.h"
#include "terminal_text.h"

namespace mirel_fuzz {

enum class Reader { kReplay, kKeywords, kExpect, kTally };

inline std::string ScratchPath(const char* name) {
  return (std::filesystem::temp_directory_path() / ("mirelprobe_fuzz_" + std::to_string(getpid()) + "_" + name)).string();
}

inline void WriteWhole(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) __builtin_trap();  // the scratch folder must take the input
}

// The two files a run writes, removed when the process ends.
struct Scratch {
  std::string input = ScratchPath("input");
  std::string base = ScratchPath("base.json");
  Scratch() {
    const std::string text = mirel_test::HostileBaseSnapshot();
    WriteWhole(base, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove(input, ignored);
    std::filesystem::remove(base, ignored);
  }
};

inline int FuzzReader(Reader reader, const std::uint8_t* data, std::size_t size, std::initializer_list<int> statuses) {
  static const Scratch scratch;
  const std::string& input = scratch.input;
  const std::string& base = scratch.base;
  WriteWhole(input, data, size);
  std::vector<std::string> args;
  switch (reader) {
    case Reader::kReplay: args = {"--replay", input}; break;
    case Reader::kKeywords: args = {"--replay", base, "--keywords", input}; break;
    case Reader::kExpect: args = {"--replay", base, "--expect", input}; break;
    case Reader::kTally: args = {"--merge", input}; break;
  }
  for (const bool json : {false, true}) {
    std::vector<std::string> run = args;
    if (json) run.push_back("--json");
    std::string out, err;
    const int status = mirelprobe::Run(run, out, err);
    bool expected = false;
    for (const int s : statuses) expected = expected || s == status;
    if (!expected) {
      std::fprintf(stderr, "status %d:\n%s", status, err.c_str());
      __builtin_trap();
    }
    if (json) {
      rapidjson::Document doc;
      doc.Parse<rapidjson::kParseValidateEncodingFlag>(out.c_str(), out.size());
      if (doc.HasParseError() || !doc.IsObject()) __builtin_trap();
    } else if (!mirel_test::RawControl(out).empty() || !mirel_test::RawControl(err).empty()) {
      std::fprintf(stderr, "raw: %s%s\n", mirel_test::RawControl(out).c_str(), mirel_test::RawControl(err).c_str());
      __builtin_trap();
    }
  }
  return 0;
}

}  // namespace mirel_fuzz
