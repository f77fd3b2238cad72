#pragma once
// Whole-file reads with a size limit, and writes that never leave a half-written
// file or replace one by accident; errors come as one line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace mirelprobe {

// Closes a file it owns; standard input is never closed.
struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f != stdin) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// The system's words for errno err, or "unknown error" for none.
std::string ErrnoText(int err);

struct FileRead {
  bool ok = false;
  std::string bytes;
  std::string error;  // when !ok: "cannot open: ...", "is a folder, not a file", ...
  std::string encoding;  // ReadTextFileLimited: the one the file was read in
};

// Reads at most limit bytes; a longer file (or an endless device) is refused.
// "-" reads standard input. what names the file in the limit's message ("a keyword file").
FileRead ReadFileLimited(const std::string& path, std::size_t limit, const char* what);

// ReadFileLimited, then the text as UTF-8 without a byte-order mark: UTF-8 with
// or without one and UTF-16 with one are read; another encoding is the error, by name.
FileRead ReadTextFileLimited(const std::string& path, std::size_t limit, const char* what);
// Bytes already read, decoded as ReadTextFileLimited decodes a file's.
FileRead DecodedFile(std::string bytes);

struct WriteOutcome {
  bool ok = false;
  std::string error;  // when !ok
};

// Writes a temporary file beside path and renames it into place, so a reader never
// sees a partial file. An existing path is replaced only with replace; the paths in
// keep (files the run reads) never are.
WriteOutcome WriteFileSafely(const std::string& path, const std::string& bytes, bool replace,
                             const std::vector<std::string>& keep);

// WriteFileSafely's refusals before anything is written: a folder, a file this
// run reads, or an existing file without replace. ok when path may be written.
WriteOutcome CheckWriteTarget(const std::string& path, bool replace, const std::vector<std::string>& keep);

// A file written piece by piece while a run goes on, under WriteFileSafely's
// rules: into a temporary file beside path, moved into place by Commit only;
// anything else (an error, Abandon, the end of the object) removes it.
class StagedFile {
 public:
  StagedFile() = default;
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // Refuses what WriteFileSafely refuses, or a temporary file that cannot be made.
  bool Open(const std::string& path, bool replace, const std::vector<std::string>& keep, std::string& error);
  void Write(const std::string& bytes);
  // The target is checked again: it may have appeared while the run went on.
  bool Commit(std::string& error);
  void Abandon();

  std::uint64_t bytes() const { return bytes_; }

 private:
  std::string path_, temp_;
  bool replace_ = false;
  std::vector<std::string> keep_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
  int errno_ = 0;
  std::uint64_t bytes_ = 0;
};

enum class PathKind { Missing, File, Folder, Other };

// The platform's half (text_file_native.cpp, text_file_win.cpp); paths are UTF-8.
PathKind KindOfPath(const std::string& path);
bool SameFile(const std::string& a, const std::string& b);  // both exist and are one file
std::FILE* OpenFile(const std::string& path, bool forWriting);
// Renames from onto to; without replace it fails when to exists (the reason in error).
bool MoveIntoPlace(const std::string& from, const std::string& to, bool replace, std::string& error);
void RemoveFile(const std::string& path);
unsigned long ProcessId();
// The names of the folder's entries (not . and ..), unsorted; false when it cannot be read.
bool ListFolder(const std::string& path, std::vector<std::string>& names, std::string& error);
// The separator to put between a folder and a name.
char PathSeparator();

// What tells two paths to one file or folder apart: device and inode, or on
// Windows the volume's serial number and the file index.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  bool operator<(const FileIdentity& o) const { return volume != o.volume ? volume < o.volume : file < o.file; }
  bool operator==(const FileIdentity& o) const { return volume == o.volume && file == o.file; }
};
// Of what path names, links followed; false when it cannot be found.
bool IdentityOf(const std::string& path, FileIdentity& id);
// The size of a regular file, 0 for anything else.
std::uint64_t SizeOfFile(std::FILE* file);
// Whether path names something inside folder (at any depth), links followed.
bool InsideFolder(const std::string& path, const std::string& folder);
// Whether standard error is a terminal (progress is shown there only then).
bool StandardErrorIsTerminal();

}  // namespace mirelprobe
