#include "text_file.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "text_encoding.h"

namespace mirelprobe {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f != stdin) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::string ErrnoText(int err) { return err ? std::strerror(err) : "unknown error"; }

std::string SizeText(std::size_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

FileRead ReadFileLimited(const std::string& path, std::size_t limit, const char* what) {
  FileRead result;
  const bool standardInput = path == "-";
  if (!standardInput) {
    const PathKind kind = KindOfPath(path);
    if (kind == PathKind::Folder) {
      result.error = "is a folder, not a file";
      return result;
    }
  }
  errno = 0;
  FilePtr file(standardInput ? stdin : OpenFile(path, false));
  if (!file) {
    result.error = "cannot open: " + ErrnoText(errno);
    return result;
  }
  // Read in chunks rather than trusting a size: pipes and devices have none.
  std::unique_ptr<char[]> chunk(new char[64 * 1024]);
  for (;;) {
    errno = 0;
    const std::size_t got = std::fread(chunk.get(), 1, 64 * 1024, file.get());
    if (got > limit - result.bytes.size()) {
      result.bytes.clear();
      result.error = "larger than " + SizeText(limit) + ", mirelprobe's own limit for " + what +
                     " (the DLL sets no such limit)";
      return result;
    }
    result.bytes.append(chunk.get(), got);
    if (got < 64 * 1024) break;
  }
  if (std::ferror(file.get())) {
    result.bytes.clear();
    result.error = "cannot read: " + ErrnoText(errno);
    return result;
  }
  result.ok = true;
  return result;
}

FileRead ReadTextFileLimited(const std::string& path, std::size_t limit, const char* what) {
  FileRead file = ReadFileLimited(path, limit, what);
  if (!file.ok) return file;
  DecodedText text = DecodeText(std::move(file.bytes));
  file.bytes.clear();
  file.encoding = text.encoding;
  if (!text.ok) {
    file.ok = false;
    file.error = text.error;
    return file;
  }
  file.bytes = std::move(text.utf8);
  return file;
}

WriteOutcome WriteFileSafely(const std::string& path, const std::string& bytes, bool replace,
                             const std::vector<std::string>& keep) {
  WriteOutcome outcome;
  const PathKind kind = KindOfPath(path);
  if (kind == PathKind::Folder) {
    outcome.error = "is a folder, not a file";
    return outcome;
  }
  for (const std::string& k : keep) {
    if (k == path || SameFile(k, path)) {
      outcome.error = "is a file this run reads; it is never replaced, not even with --force";
      return outcome;
    }
  }
  if (kind != PathKind::Missing && !replace) {
    outcome.error = "exists; add --force to replace it";
    return outcome;
  }

  static unsigned counter = 0;
  const std::string temp = path + ".tmp-" + std::to_string(ProcessId()) + "-" + std::to_string(++counter);
  errno = 0;
  std::FILE* file = OpenFile(temp, true);
  if (!file) {
    outcome.error = "cannot create " + temp + ": " + ErrnoText(errno);
    return outcome;
  }
  errno = 0;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
  const int err = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    RemoveFile(temp);
    outcome.error = "cannot write " + temp + ": " + ErrnoText(err ? err : errno);
    return outcome;
  }
  std::string why;
  if (!MoveIntoPlace(temp, path, replace, why)) {
    RemoveFile(temp);
    outcome.error = why;
    return outcome;
  }
  outcome.ok = true;
  return outcome;
}

}  // namespace mirelprobe
