/*
 * Reads whole files up to a size limit, and writes files so that the target is only ever replaced
 * by a finished one. Text goes from raw bytes through DecodeText, and failures travel as text in
 * the result. For writing, StagedFile fills a temporary file beside the target: Open checks the
 * target and creates it, Write remembers a failure, and Commit closes it, checks again and moves
 * it into place. Abandon, also run by the destructor, removes whatever was not committed.
 */
#include "text_file.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "text_encoding.h"

namespace mirelprobe {

namespace {

std::string SizeText(std::size_t bytes) {
  // Only whole MiB are shortened: 3145728 gives "3 MiB", while 1500000 stays "1500000 bytes".
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

std::string ErrnoText(int err) { return err ? std::strerror(err) : "unknown error"; }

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
    // The subtraction cannot wrap, since the bytes kept never exceed limit; adding the two sizes
    // instead could overflow for a huge limit. Exactly limit bytes still pass.
    if (got > limit - result.bytes.size()) {
      result.bytes.clear();
      result.error = "larger than " + SizeText(limit) + ", mirelprobe's own limit for " + what +
                     " (the DLL sets no such limit)";
      return result;
    }
    result.bytes.append(chunk.get(), got);
    // A short read means the end or an error; the ferror check below tells which.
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

FileRead DecodedFile(std::string bytes) {
  DecodedText text = DecodeText(std::move(bytes));
  FileRead read;
  read.ok = text.ok;
  read.bytes = std::move(text.utf8);
  read.encoding = std::move(text.encoding);
  read.error = std::move(text.error);
  return read;
}

FileRead ReadTextFileLimited(const std::string& path, std::size_t limit, const char* what) {
  FileRead file = ReadFileLimited(path, limit, what);
  return file.ok ? DecodedFile(std::move(file.bytes)) : file;
}

WriteOutcome CheckWriteTarget(const std::string& path, bool replace, const std::vector<std::string>& keep) {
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
  outcome.ok = true;
  return outcome;
}

// Compares file identities, not text, so another spelling of the same folder still matches. The
// file at path need not exist, as the walk starts at its parent folder.
bool InsideFolder(const std::string& path, const std::string& folder) {
  FileIdentity target, here;
  if (!IdentityOf(folder, target)) return false;
  const std::size_t slash = path.find_last_of(PathSeparator() == '/' ? "/" : "/\\");
  // No slash means the current folder; "/a" gives "/", and "x/y/z" gives "x/y".
  std::string at = slash == std::string::npos ? std::string(".") : slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
  // Up through "..", links followed, until the root (its own parent).
  for (int depth = 0; depth < 4096 && IdentityOf(at, here); ++depth) {
    if (here == target) return true;
    at += PathSeparator();
    at += "..";
    FileIdentity above;
    if (!IdentityOf(at, above) || above == here) return false;
  }
  return false;
}

StagedFile::~StagedFile() { Abandon(); }

bool StagedFile::Open(const std::string& path, bool replace, const std::vector<std::string>& keep, std::string& error) {
  Abandon();
  const WriteOutcome target = CheckWriteTarget(path, replace, keep);
  if (!target.ok) {
    error = target.error;
    return false;
  }
  static unsigned counter = 0;
  path_ = path;
  // The process number and the counter keep two processes, or two files of one run, apart:
  // out.json.tmp-41-1, then out.json.tmp-41-2.
  temp_ = path + ".tmp-" + std::to_string(ProcessId()) + "-" + std::to_string(++counter);
  replace_ = replace;
  keep_ = keep;
  failed_ = false;
  errno_ = 0;
  bytes_ = 0;
  errno = 0;
  file_ = OpenFile(temp_, true);
  if (!file_) {
    error = "cannot create " + temp_ + ": " + ErrnoText(errno);
    // Cleared so that Abandon does not remove a file this object did not create.
    temp_.clear();
    return false;
  }
  return true;
}

void StagedFile::Write(const std::string& bytes) {
  if (!file_ || failed_) return;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    failed_ = true;
    errno_ = errno;
  }
  bytes_ += bytes.size();
}

bool StagedFile::Commit(std::string& error) {
  if (!file_) {
    error = "not started";
    return false;
  }
  errno = 0;
  const bool flushed = std::fflush(file_) == 0;
  // Taken before fclose, which may change errno. The code kept from a failed Write goes first, as
  // it is nearest the cause.
  const int err = failed_ ? errno_ : errno;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (failed_ || !flushed || !closed) {
    error = "cannot write " + temp_ + ": " + ErrnoText(err ? err : errno);
    Abandon();
    return false;
  }
  // The target may have appeared or changed while the bytes were being written, so the same rules
  // are applied again just before the move.
  const WriteOutcome target = CheckWriteTarget(path_, replace_, keep_);
  if (!target.ok) {
    error = target.error;
    Abandon();
    return false;
  }
  if (!MoveIntoPlace(temp_, path_, replace_, error)) {
    Abandon();
    return false;
  }
  // With the name cleared, the destructor's Abandon has nothing left to remove.
  temp_.clear();
  return true;
}

void StagedFile::Abandon() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temp_.empty()) {
    RemoveFile(temp_);
    temp_.clear();
  }
}

WriteOutcome WriteFileSafely(const std::string& path, const std::string& bytes, bool replace,
                             const std::vector<std::string>& keep) {
  WriteOutcome outcome;
  StagedFile file;
  if (file.Open(path, replace, keep, outcome.error)) {
    file.Write(bytes);
    outcome.ok = file.Commit(outcome.error);
  }
  return outcome;
}

}  // namespace mirelprobe
