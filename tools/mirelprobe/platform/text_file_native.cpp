/*
 * Answers questions about paths and moves finished files into place through POSIX calls. Lookups
 * by path use stat, which follows symbolic links, and two paths are one file when device and inode
 * both match. Nothing is kept between calls: a failure comes back as a plain value, with errno put
 * into words where the caller passes an error text.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "text_file.h"

namespace mirelprobe {

PathKind KindOfPath(const std::string& path) {
  struct stat st;
  // A link counts as what it points to, so a dangling link is Missing.
  if (stat(path.c_str(), &st) != 0) return PathKind::Missing;
  if (S_ISDIR(st.st_mode)) return PathKind::Folder;
  return S_ISREG(st.st_mode) ? PathKind::File : PathKind::Other;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::FILE* OpenFile(const std::string& path, bool forWriting) { return std::fopen(path.c_str(), forWriting ? "wb" : "rb"); }

bool MoveIntoPlace(const std::string& from, const std::string& to, bool replace, std::string& error) {
  if (replace) {
    // The file replaced keeps its mode (a read-only expect file stays read-only).
    struct stat st;
    // The mode is set before the rename, so the new bytes never stand under the name with another
    // mode. The mask drops the file-type bits of st_mode. When to does not exist, stat fails and
    // from keeps its own mode.
    if (stat(to.c_str(), &st) == 0 && chmod(from.c_str(), st.st_mode & 07777) != 0) {
      error = std::string("cannot give the written file the mode of ") + to + ": " + std::strerror(errno);
      return false;
    }
    // rename swaps the name in one step: a reader opens either the old file or the new one.
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    error = std::string("cannot rename the written file into place: ") + std::strerror(errno);
    return false;
  }
  // link() refuses an existing name, so a file that appeared meanwhile is kept.
  if (link(from.c_str(), to.c_str()) == 0) {
    // Both names lead to the same file now, so dropping from leaves the content under to.
    unlink(from.c_str());
    return true;
  }
  error = errno == EEXIST ? "exists; add --force to replace it"
                          : std::string("cannot move the written file into place: ") + std::strerror(errno);
  return false;
}

void RemoveFile(const std::string& path) { unlink(path.c_str()); }

unsigned long ProcessId() { return static_cast<unsigned long>(getpid()); }

bool ListFolder(const std::string& path, std::vector<std::string>& names, std::string& error) {
  // Closed on every way out, memory running out while the names are kept among them.
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(path.c_str()), closedir);
  if (!dir) {
    error = std::string("cannot list the folder: ") + std::strerror(errno);
    return false;
  }
  // Names are added to what the vector already holds.
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  return true;
}

char PathSeparator() { return '/'; }

bool IdentityOf(const std::string& path, FileIdentity& id) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  id.volume = static_cast<std::uint64_t>(st.st_dev);
  id.file = static_cast<std::uint64_t>(st.st_ino);
  return true;
}

std::uint64_t SizeOfFile(std::FILE* file) {
  struct stat st;
  if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace mirelprobe
