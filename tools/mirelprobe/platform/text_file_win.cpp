/*
 * Answers the same questions through Win32 calls, turning each UTF-8 path into UTF-16 on the way
 * in and found names back into UTF-8. Identity rests on one helper that opens a path just long
 * enough to read its volume serial number and file index; the comparison of two paths and the
 * sortable identity are both built from that. Nothing is kept between calls, and failures that
 * carry a text take it from the system's error code.
 */
#include <io.h>
#include <windows.h>

#include "core_interface.h"
#include "text_file.h"
#include "win_text.h"

namespace mirelprobe {

namespace {

// info is filled only when this returns true. The share flags let the open succeed beside other
// programs that read, write or delete the file.
bool FileId(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  // Backup semantics open folders too; no access right is needed for the id.
  const HANDLE h = CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  const BOOL ok = GetFileInformationByHandle(h, &info);
  CloseHandle(h);
  return ok != FALSE;
}

}  // namespace

PathKind KindOfPath(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return PathKind::Missing;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder : PathKind::File;
}

bool SameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION ia, ib;
  // The index comes in two halves, and both must match along with the volume: an index is unique
  // only within its volume.
  return FileId(a, ia) && FileId(b, ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
         ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

std::FILE* OpenFile(const std::string& path, bool forWriting) {
  // The b in the mode turns off newline translation, so bytes pass unchanged.
  return _wfopen(Wide(path).c_str(), forWriting ? L"wb" : L"rb");
}

bool MoveIntoPlace(const std::string& from, const std::string& to, bool replace, std::string& error) {
  // Without MOVEFILE_REPLACE_EXISTING the move refuses an existing name.
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  // The file replaced keeps its attributes (a read-only one refuses the move).
  const DWORD attributes = replace ? GetFileAttributesW(Wide(to).c_str()) : INVALID_FILE_ATTRIBUTES;
  if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), flags)) {
    // INVALID_FILE_ATTRIBUTES here means that nothing was to be replaced or that to did not exist;
    // the moved file then keeps its own attributes.
    if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(Wide(to).c_str(), attributes);
    return true;
  }
  // Read at once, since a later system call may overwrite the code.
  const DWORD code = GetLastError();
  error = code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS
              ? "exists; add --force to replace it"
              : "cannot move the written file into place (" + SystemMessage(code) + ")";
  return false;
}

void RemoveFile(const std::string& path) { DeleteFileW(Wide(path).c_str()); }

unsigned long ProcessId() { return GetCurrentProcessId(); }

bool ListFolder(const std::string& path, std::vector<std::string>& names, std::string& error) {
  WIN32_FIND_DATAW data;
  const bool separated = !path.empty() && (path.back() == '\\' || path.back() == '/');
  // The search wants a pattern, not a folder: "C:\logs" becomes "C:\logs\*", and "C:\" becomes
  // "C:\*" without a doubled separator.
  const HANDLE h = FindFirstFileW(Wide(path + (separated ? "*" : "\\*")).c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // No match at all is an empty listing, not an error: a drive's root has no . or .. entry to be
    // found.
    if (code == ERROR_FILE_NOT_FOUND) return true;
    error = "cannot list the folder (" + SystemMessage(code) + ")";
    return false;
  }
  do {
    const std::string name = Utf8(data.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(h, &data));
  FindClose(h);
  return true;
}

char PathSeparator() { return '\\'; }

bool IdentityOf(const std::string& path, FileIdentity& id) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!FileId(path, info)) return false;
  id.volume = info.dwVolumeSerialNumber;
  // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined. High
  // 2 and low 5 give 0x200000005.
  id.file = static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  return true;
}

std::uint64_t SizeOfFile(std::FILE* file) {
  const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  LARGE_INTEGER size;
  // Only a disk file has a size to ask for; a pipe or a console ends here with 0.
  if (h == INVALID_HANDLE_VALUE || GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &size)) return 0;
  return static_cast<std::uint64_t>(size.QuadPart);
}

bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

}  // namespace mirelprobe
