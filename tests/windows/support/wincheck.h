#pragma once
// Minimal checks for the Windows test programs: each failure is printed with its
// place, and Finish() turns the count into the exit status.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace wincheck {

inline int& Failures() {
  static int failures = 0;
  return failures;
}

inline bool Check(bool ok, const char* what, const char* file, int line) {
  if (!ok) {
    ++Failures();
    std::printf("FAILED %s:%d: %s\n", file, line, what);
    std::fflush(stdout);
  }
  return ok;
}

inline bool CheckEqual(const std::string& got, const std::string& want, const char* what, const char* file,
                       int line) {
  if (got == want) return true;
  ++Failures();
  std::printf("FAILED %s:%d: %s\n  got:  \"%s\"\n  want: \"%s\"\n", file, line, what, got.c_str(), want.c_str());
  std::fflush(stdout);
  return false;
}

// GetProcAddress with the export's real type (through void(*)() to keep the cast warning-free).
template <class F>
F GetExport(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

inline int Finish(const char* program) {
  if (Failures() == 0) {
    std::printf("%s: all checks passed\n", program);
    return 0;
  }
  std::printf("%s: %d check(s) failed\n", program, Failures());
  return 1;
}

}  // namespace wincheck

#define CHECK(cond) ::wincheck::Check(static_cast<bool>(cond), #cond, __FILE__, __LINE__)
#define CHECK_EQ_STR(got, want) ::wincheck::CheckEqual((got), (want), #got " == " #want, __FILE__, __LINE__)
