// What the MSVC-mode test hosts share. They run without a C run-time, so the few
// KERNEL32 calls they make, their text helpers and the failure count are their own.
#pragma once

extern "C" {
__declspec(dllimport) void* __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* data, unsigned long size, unsigned long* written,
                                              void* overlapped);
__declspec(dllimport) void* __stdcall GetModuleHandleA(const char* name);
__declspec(dllimport) void* __stdcall GetProcAddress(void* module, const char* name);
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned int code);
}

// Static, so zero without a run-time to clear it.
inline int g_failures;

inline unsigned Length(const char* s) {
  unsigned n = 0;
  while (s[n]) ++n;
  return n;
}

inline bool Same(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

inline void Print(const char* s) {
  unsigned long written = 0;
  WriteFile(GetStdHandle(static_cast<unsigned long>(-11)), s, Length(s), &written, nullptr);
}

inline void Fail(const char* what) {
  ++g_failures;
  Print("FAILED ");
  Print(what);
  Print("\n");
}

inline void Check(bool ok, const char* what) {
  if (!ok) Fail(what);
}

inline void CheckText(const char* got, const char* want, const char* what) {
  if (Same(got, want)) return;
  Fail(what);
  Print("--- got:\n");
  Print(got);
  Print("--- want:\n");
  Print(want);
}

struct Scenario {
  const char* name;
  void (*run)();
};

// Runs each scenario, naming the ones that failed a check; then `after`, and the
// exit status says whether every check passed.
template <unsigned N>
[[noreturn]] void RunScenarios(const char* program, const Scenario (&scenarios)[N], void (*after)()) {
  for (const Scenario& s : scenarios) {
    const int before = g_failures;
    s.run();
    if (g_failures != before) {
      Print("  in scenario: ");
      Print(s.name);
      Print("\n");
    }
  }
  after();
  Print(program);
  Print(g_failures == 0 ? ": all checks passed\n" : ": checks failed\n");
  ExitProcess(g_failures == 0 ? 0 : 1);
}
