#pragma once
// Shared by the Windows programs that call GetDiscreteGraphicsInfo. The module
// writes "debug.log" beside the executable and loads dxgi.dll from beside it,
// so each program runs its checks in a copy of itself inside a fresh folder of
// its own: parallel tests neither share a log nor see each other's dxgi.dll.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "wincheck.h"
#include "winfiles.h"

namespace probe {

// Names the table case that the checks inside its scope belong to: a failing
// check is followed by the case's name.
class ScopedCase {
 public:
  explicit ScopedCase(const char* name) : name_(name), before_(wincheck::Failures()) {}
  ~ScopedCase() {
    if (wincheck::Failures() != before_) std::printf("  ^ in case: %s\n", name_);
  }
  ScopedCase(const ScopedCase&) = delete;
  ScopedCase& operator=(const ScopedCase&) = delete;

 private:
  const char* name_;
  int before_;
};

inline std::wstring ExePath() {
  wchar_t buf[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  return std::wstring(buf, n);
}

inline std::wstring ExeDir() {
  const std::wstring path = ExePath();
  return path.substr(0, path.find_last_of(L'\\') + 1);
}

inline std::wstring Widen(const std::string& s) { return std::wstring(s.begin(), s.end()); }

struct RunOptions {
  bool withStandin = true;          // the stand-in dxgi.dll beside the copy
  const char* manifest = nullptr;   // an external manifest for the copy, when set
  DWORD timeoutMs = 100000;
};

using winfiles::RemoveTree;
using winfiles::WriteBytes;

// Copies this program, the module, the player SDK and (when asked) the dxgi
// stand-in into bin\runs\<tag>-<pid>\ and runs the copy there as
// "<copy> --child <args>". Returns the copy's exit code; a passing run's folder
// is removed, a failing one's is kept for a look at its debug.log.
inline int RunInFreshFolder(const std::wstring& tag, const std::wstring& args, const RunOptions& options = {}) {
  const std::wstring bin = ExeDir();
  const std::wstring exe = ExePath();
  const std::wstring exeName = exe.substr(exe.find_last_of(L'\\') + 1);
  CreateDirectoryW((bin + L"runs").c_str(), nullptr);
  const std::wstring dir = bin + L"runs\\" + tag + L"-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
  RemoveTree(dir);
  if (!CreateDirectoryW(dir.c_str(), nullptr)) {
    std::printf("cannot make %ls\n", dir.c_str());
    return 2;
  }
  std::vector<std::pair<std::wstring, std::wstring>> copies = {
      {exe, dir + exeName},
      {bin + L"mirelplayer_wrapper.dll", dir + L"mirelplayer_wrapper.dll"},
      {bin + L"MirelPlayer.dll", dir + L"MirelPlayer.dll"},
  };
  if (options.withStandin) copies.push_back({bin + L"dxgi-standin\\dxgi.dll", dir + L"dxgi.dll"});
  for (const auto& c : copies) {
    if (!CopyFileW(c.first.c_str(), c.second.c_str(), FALSE)) {
      std::printf("cannot copy %ls (error %lu)\n", c.first.c_str(), GetLastError());
      return 2;
    }
  }
  if (options.manifest && !WriteBytes(dir + exeName + L".manifest", options.manifest)) {
    std::printf("cannot write the manifest\n");
    return 2;
  }

  std::wstring command = L"\"" + dir + exeName + L"\" --child " + args;
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi)) {
    std::printf("cannot start the copy (error %lu)\n", GetLastError());
    return 2;
  }
  DWORD code = 3;
  if (WaitForSingleObject(pi.hProcess, options.timeoutMs) != WAIT_OBJECT_0) {
    std::printf("the copy did not finish in time\n");
    TerminateProcess(pi.hProcess, 3);
    WaitForSingleObject(pi.hProcess, 5000);
  } else {
    GetExitCodeProcess(pi.hProcess, &code);
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  if (code == 0) {
    RemoveTree(dir);
  } else {
    std::printf("kept %ls\n", dir.c_str());
  }
  std::fflush(stdout);
  return static_cast<int>(code);
}

// The log the module writes beside this program.
inline std::wstring LogPath() { return ExeDir() + L"debug.log"; }

// The bytes appended to the log since `offset`, which moves past them. The
// module keeps the file open for appending, so it is read shared.
inline std::string ReadLogFrom(size_t& offset) {
  std::string out;
  HANDLE h = CreateFileW(LogPath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return out;
  LARGE_INTEGER size = {};
  GetFileSizeEx(h, &size);
  if (static_cast<size_t>(size.QuadPart) > offset) {
    out.resize(static_cast<size_t>(size.QuadPart) - offset);
    LARGE_INTEGER at = {};
    at.QuadPart = static_cast<LONGLONG>(offset);
    SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
    DWORD got = 0;
    ReadFile(h, &out[0], static_cast<DWORD>(out.size()), &got, nullptr);
    out.resize(got);
    offset += got;
  }
  CloseHandle(h);
  return out;
}

// Local time as a log line writes it: YYYY/MM/DD hh:mm:ss.
inline std::string LocalStamp() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04u/%02u/%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                t.wSecond);
  return buf;
}

struct LogLine {
  std::string stamp;
  std::string severity;
  std::string file;
  int line = -1;
  std::string text;
  bool wellFormed = false;
  std::string raw;
};

inline bool Digits(const std::string& s, size_t at, size_t n) {
  if (n == 0 || at + n > s.size()) return false;
  for (size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

// "[YYYY/MM/DD hh:mm:ss:SEVERITY:file(line)] text", one per line feed. A piece
// without its line feed, or of another shape, comes back not well formed.
inline std::vector<LogLine> ParseLog(const std::string& bytes) {
  std::vector<LogLine> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find('\n', start);
    LogLine l;
    l.raw = bytes.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? bytes.size() : end + 1;
    const std::string& r = l.raw;
    const bool stampOk = r.size() > 21 && r[0] == '[' && Digits(r, 1, 4) && r[5] == '/' && Digits(r, 6, 2) &&
                         r[8] == '/' && Digits(r, 9, 2) && r[11] == ' ' && Digits(r, 12, 2) && r[14] == ':' &&
                         Digits(r, 15, 2) && r[17] == ':' && Digits(r, 18, 2) && r[20] == ':';
    const size_t sevEnd = stampOk ? r.find(':', 21) : std::string::npos;
    const size_t open = sevEnd == std::string::npos ? std::string::npos : r.find('(', sevEnd);
    const size_t close = open == std::string::npos ? std::string::npos : r.find(")] ", open);
    if (close != std::string::npos && end != std::string::npos && Digits(r, open + 1, close - open - 1)) {
      l.stamp = r.substr(1, 19);
      l.severity = r.substr(21, sevEnd - 21);
      l.file = r.substr(sevEnd + 1, open - sevEnd - 1);
      l.line = std::stoi(r.substr(open + 1, close - open - 1));
      l.text = r.substr(close + 3);
      l.wellFormed = r.find('\r') == std::string::npos;
    }
    lines.push_back(l);
  }
  return lines;
}

}  // namespace probe
