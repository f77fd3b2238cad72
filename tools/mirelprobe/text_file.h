#pragma once
// Whole-file reads with a size limit and whole-file writes, with one-line errors.
#include <cstddef>
#include <cstdio>
#include <string>

namespace mirelprobe {

struct FileRead {
  bool ok = false;
  std::string bytes;
  std::string error;  // when !ok: "cannot open: ...", "larger than ... bytes", ...
};

// Reads at most limit bytes; a longer file (or an endless device) is refused.
FileRead ReadFileLimited(const std::string& path, std::size_t limit);

// Returns an empty text on success, else why the file could not be written.
std::string WriteWholeFile(const std::string& path, const std::string& bytes);

// The platform's fopen for a UTF-8 path.
std::FILE* OpenFile(const std::string& utf8Path, bool forWriting);

}  // namespace mirelprobe
