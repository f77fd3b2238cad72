#include <windows.h>

#include "core_interface.h"
#include "text_file.h"

namespace mirelprobe {

namespace {

// Paths arrive as UTF-8 (converted from the wide command line), so use them wide.
std::wstring Wide(const std::string& utf8) {
  const std::u16string w = mirel::ConvertUtf8ToWide(utf8.data(), utf8.size());
  return std::wstring(w.begin(), w.end());
}

std::string Utf8(const wchar_t* text) {
  return mirel::ConvertWideToUtf8(reinterpret_cast<const char16_t*>(text), wcslen(text));
}

std::string SystemMessage(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = n && text ? Utf8(text) : std::string();
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
    message.pop_back();
  }
  return "error " + std::to_string(code) + (message.empty() ? "" : ": " + message);
}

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
  // Whatever isn't a folder is reported as File; Other is not used here.
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder : PathKind::File;
}

bool SameFile(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION ia, ib;
  // The index is split into two halves and is unique only within a volume, so the volume serial
  // number has to match as well.
  return FileId(a, ia) && FileId(b, ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
         ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

std::FILE* OpenFile(const std::string& path, bool forWriting) {
  return _wfopen(Wide(path).c_str(), forWriting ? L"wb" : L"rb");
}

bool MoveIntoPlace(const std::string& from, const std::string& to, bool replace, std::string& error) {
  // Without MOVEFILE_REPLACE_EXISTING the move refuses an existing name.
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), flags)) return true;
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
  const HANDLE h = FindFirstFileW(Wide(path + (separated ? "*" : "\\*")).c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // No match at all counts as an empty folder, not as an error.
    if (code == ERROR_FILE_NOT_FOUND) return true;
    error = "cannot list the folder (" + SystemMessage(code) + ")";
    return false;
  }
  // FindFirstFileW has already filled data with the first entry, so it is handled before asking
  // for the next.
  do {
    const std::string name = Utf8(data.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(h, &data));
  FindClose(h);
  return true;
}

char PathSeparator() { return '\\'; }

}  // namespace mirelprobe
