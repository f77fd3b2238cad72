// C++ exceptions inside a DLL and inside a program, both from this toolchain.
#include <cstdio>

#include "eh_cases.h"

extern "C" __declspec(dllimport) int __cdecl RunDllExceptionCases();

int main() {
  const int failures = RunExceptionCases("the program") + RunDllExceptionCases();
  std::printf(failures == 0 ? "toolchain_exceptions_test: all checks passed\n"
                            : "toolchain_exceptions_test: checks failed\n");
  return failures == 0 ? 0 : 1;
}
