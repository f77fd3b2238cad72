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

// Calls fn, an export taking `count` 32-bit arguments, as a __cdecl caller does:
// pushes args (the last first), calls, and compares the stack pointer right after
// the call with the one right before it. Returns the bytes the callee removed
// (0 for __cdecl, 4 per argument for __stdcall); *eax receives its result.
extern "C" unsigned __cdecl HostCallCdecl(const void* fn, const unsigned* args, unsigned count, unsigned* eax);
__asm__(
    ".section .text$HostCallCdecl,\"xr\",discard,_HostCallCdecl\n"
    ".globl _HostCallCdecl\n"
    "_HostCallCdecl:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  pushl %ebx\n"
    "  pushl %esi\n"
    "  pushl %edi\n"
    "  movl 12(%ebp), %esi\n"
    "  movl 16(%ebp), %ecx\n"
    "1:\n"
    "  testl %ecx, %ecx\n"
    "  jz 2f\n"
    "  decl %ecx\n"
    "  pushl (%esi,%ecx,4)\n"
    "  jmp 1b\n"
    "2:\n"
    "  movl %esp, %edi\n"
    "  call *8(%ebp)\n"
    "  movl 20(%ebp), %ecx\n"
    "  movl %eax, (%ecx)\n"
    "  movl %esp, %eax\n"
    "  subl %edi, %eax\n"
    "  leal -12(%ebp), %esp\n"
    "  popl %edi\n"
    "  popl %esi\n"
    "  popl %ebx\n"
    "  popl %ebp\n"
    "  ret\n"
    ".text\n");

// Calls an export with its arguments through HostCallCdecl, failing `what` when
// the callee removed any of them; returns its result.
template <class T>
struct Same_ {
  using type = T;
};
template <class R, class... A>
unsigned CallExportChecked(R(__cdecl* fn)(A...), const char* what, typename Same_<A>::type... args) {
  static_assert(((sizeof(A) == 4) && ...), "each argument one 32-bit value");
  const unsigned values[] = {__builtin_bit_cast(unsigned, args)...};
  unsigned eax = 0;
  if (HostCallCdecl(reinterpret_cast<const void*>(fn), values, sizeof...(A), &eax) != 0) {
    Fail(what);
    Print("  the callee removed its arguments: not __cdecl\n");
  }
  return eax;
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
