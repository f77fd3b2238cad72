#pragma once
// Runs a copy of the test program as a child in folders of its own, so that the
// child's "debug.log" lands where the test chose and nowhere shared.
#include <windows.h>

#include <cstdio>
#include <string>

#include "winfiles.h"

namespace logtest {

inline std::wstring ThisExe() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

inline std::wstring FolderOf(const std::wstring& path) { return path.substr(0, path.find_last_of(L'\\')); }

inline std::wstring CurrentFolder() {
  wchar_t path[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, path);
  return path;
}

inline bool IsFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

inline bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

using winfiles::ReadBytes;
using winfiles::RemoveTree;
using winfiles::WriteBytes;

// A fresh, empty folder under the temporary folder.
inline std::wstring FreshFolder(const std::wstring& name) {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring dir = std::wstring(temp) + name + L"_" + std::to_wstring(GetCurrentProcessId());
  RemoveTree(dir);
  CreateDirectoryW(dir.c_str(), nullptr);
  return dir;
}

struct ChildRun {
  DWORD exit_code = 0xFFFFFFFF;
  std::string standard_error;
};

// Runs `exe` with `args` in `cwd`, standard error captured; the child's
// standard output (its own check messages) is echoed.
inline ChildRun RunChild(const std::wstring& exe, const std::wstring& args, const std::wstring& cwd,
                         const std::wstring& scratch) {
  const winfiles::Captured captured = winfiles::RunCaptured(exe, args, cwd, scratch);
  ChildRun run;
  run.exit_code = captured.exit_code;
  run.standard_error = captured.err;
  if (!captured.out.empty()) std::printf("%s", captured.out.c_str());
  std::fflush(stdout);
  return run;
}

}  // namespace logtest
