#include "text_file.h"

#include <cerrno>
#include <cstring>
#include <memory>

namespace mirelprobe {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::string ErrnoText(int err) { return err ? std::strerror(err) : "unknown error"; }

}  // namespace

FileRead ReadFileLimited(const std::string& path, std::size_t limit) {
  FileRead result;
  errno = 0;
  FilePtr file(OpenFile(path, false));
  if (!file) {
    result.error = "cannot open: " + ErrnoText(errno);
    return result;
  }
  // Read in chunks rather than trusting a size: pipes and devices have none.
  char chunk[64 * 1024];
  for (;;) {
    errno = 0;
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, file.get());
    if (got > limit - result.bytes.size()) {
      result.bytes.clear();
      result.error = "larger than the limit of " + std::to_string(limit) + " bytes";
      return result;
    }
    result.bytes.append(chunk, got);
    if (got < sizeof chunk) break;
  }
  if (std::ferror(file.get())) {
    result.bytes.clear();
    result.error = "cannot read: " + ErrnoText(errno);
    return result;
  }
  result.ok = true;
  return result;
}

std::string WriteWholeFile(const std::string& path, const std::string& bytes) {
  errno = 0;
  FilePtr file(OpenFile(path, true));
  if (!file) return "cannot create: " + ErrnoText(errno);
  errno = 0;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
  const int err = errno;
  if (std::fclose(file.release()) != 0 || !written) return "cannot write: " + ErrnoText(err ? err : errno);
  return {};
}

}  // namespace mirelprobe
