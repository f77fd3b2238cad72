/*
 * Reads and writes whole files, deletes folder trees and runs child processes with their output
 * captured. RunCaptured points the child's two output streams at files in the scratch folder, then
 * loads them through ReadBytes into the Captured it returns. Failures show up only as return
 * values or flags, and RemoveTree reports nothing. The output files have fixed names, so runs that
 * overlap need separate scratch folders.
 */
#pragma once
// File and child-process helpers shared by the Windows test programs.
#include <windows.h>

#include <cstdio>
#include <string>

namespace winfiles {

// The whole file, read with every share mode so a file the module holds open can be read.
inline std::string ReadBytes(const std::wstring& path) {
  std::string bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A file that can't be opened gives the same empty string as an empty file, so callers can't
  // tell the two apart.
  if (file == INVALID_HANDLE_VALUE) return bytes;
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof(chunk), &got, nullptr) && got > 0) bytes.append(chunk, got);
  CloseHandle(file);
  return bytes;
}

inline bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  // Share mode 0 makes this fail while another handle to the file is open; CREATE_ALWAYS drops any
  // previous content.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD wrote = 0;
  const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr);
  CloseHandle(file);
  // A short write counts as failure too, even when the call itself succeeded.
  return ok && wrote == bytes.size();
}

// Deletes a folder (with or without a trailing backslash) and everything in it.
inline void RemoveTree(std::wstring dir) {
  while (!dir.empty() && dir.back() == L'\\') dir.pop_back();
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      // In a do-while, continue still evaluates the condition, so the search moves on. Without
      // this skip the recursion would re-enter the same folder or climb to its parent.
      if (name == L"." || name == L"..") continue;
      const std::wstring path = dir + L"\\" + name;
      if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(find, &entry));
    // The search handle must be closed before RemoveDirectoryW, because an open one keeps the
    // folder in use.
    FindClose(find);
  }
  RemoveDirectoryW(dir.c_str());
}

struct Captured {
  bool started = false;
  bool finished = false;
  // Keeps this value when the child never started; check started and finished before trusting it.
  DWORD exit_code = 0xFFFFFFFF;
  std::string out;
  std::string err;
};

// Runs `exe args` in `cwd` with standard output and standard error captured in
// files under `scratch` (a folder), and waits up to `timeout_ms`.
inline Captured RunCaptured(const std::wstring& exe, const std::wstring& args, const std::wstring& cwd,
                            const std::wstring& scratch, DWORD timeout_ms = 60000) {
  Captured run;
  const std::wstring sep = !scratch.empty() && scratch.back() == L'\\' ? L"" : L"\\";
  const std::wstring out_path = scratch + sep + L"stdout.txt";
  const std::wstring err_path = scratch + sep + L"stderr.txt";
  // TRUE makes the two file handles inheritable, which the child needs to write to them.
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE out = CreateFileW(out_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE err = CreateFileW(err_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;
  // The quotes keep a path with spaces together as the child's first argument. CreateProcessW may
  // modify the command line, so it has to be a writable string.
  std::wstring command = L"\"" + exe + L"\" " + args;
  PROCESS_INFORMATION process = {};
  if (CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr, cwd.c_str(), &startup,
                     &process)) {
    run.started = true;
    run.finished = WaitForSingleObject(process.hProcess, timeout_ms) == WAIT_OBJECT_0;
    if (!run.finished) {
      // A child that overruns the timeout ends with exit code 3 while finished stays false.
      // Termination is asynchronous, hence the second, bounded wait before the exit code is read.
      TerminateProcess(process.hProcess, 3);
      WaitForSingleObject(process.hProcess, 5000);
    }
    GetExitCodeProcess(process.hProcess, &run.exit_code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  } else {
    std::printf("CreateProcessW failed: %lu\n", GetLastError());
  }
  CloseHandle(err);
  CloseHandle(out);
  run.out = ReadBytes(out_path);
  run.err = ReadBytes(err_path);
  return run;
}

}  // namespace winfiles
