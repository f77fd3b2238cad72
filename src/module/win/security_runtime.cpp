// What the compiler's hardening expects of the image, as MSVC's run-time gives it
// and mingw-w64's does not here: the stack protector's guard and failure path,
// and the Control Flow Guard check pointer. Linked into every image that carries
// the project's code; only the DLL has the load configuration that hands the guard
// and the check pointer to the loader.
#include <windows.h>

#include <cstdint>

namespace {
constexpr std::uintptr_t kUnsetGuard = 0xBB40E64Eu;
// winnt.h's PF_FASTFAIL_AVAILABLE and FAST_FAIL_STACK_COOKIE_CHECK_FAILURE.
constexpr DWORD kFastFailAvailable = 23;
constexpr unsigned kFastFailStackCookieCheck = 2;
}

extern "C" {

// The value the loader looks for: a guard that still holds it is replaced by a
// random one before the image's code runs.
std::uintptr_t __stack_chk_guard = kUnsetGuard;

// A smashed stack: end the process at once, as a /GS failure of MSVC's run-time
// does. Nothing may run that the overwritten frames could steer: no handler of the
// host's, no unwinding. Where the system can fail fast (int 0x29, Windows 8 on) the
// kernel ends the process itself and Windows Error Reporting keeps a report and a
// dump; older systems get the bare termination with the same code.
[[noreturn]] __attribute__((no_stack_protector)) void __stack_chk_fail() {
  if (IsProcessorFeaturePresent(kFastFailAvailable)) {
    // __fastfail(FAST_FAIL_STACK_COOKIE_CHECK_FAILURE), which mingw-w64 10 lacks.
    __asm__ volatile("movl %0, %%ecx\n\tint $0x29" : : "i"(kFastFailStackCookieCheck) : "ecx", "memory");
  }
  TerminateProcess(GetCurrentProcess(), STATUS_STACK_BUFFER_OVERRUN);
  __builtin_unreachable();
}

// Indirect calls of CFG-instrumented code go through this pointer with the target
// in ECX. The loader of a CFG-enforcing process points it at its check; without
// that (a program without load configuration, or an older Windows) every target passes.
__asm__(
    ".text\n"
    ".p2align 4\n"
    "mirel_guard_check_nothing:\n"
    "  ret\n"
    // The loader may write it while loading, like MSVC's .00cfg; read-only after.
    ".section .00cfg,\"dr\"\n"
    ".globl ___guard_check_icall_fptr\n"
    ".p2align 2\n"
    "___guard_check_icall_fptr:\n"
    "  .long mirel_guard_check_nothing\n"
    ".text\n");

}  // extern "C"

namespace {

// A loader that left the guard at its initial value (a program without load
// configuration, an older Windows): mix one as MSVC's run-time does. Runs first of
// the constructors, from the run-time's start-up, before any protected frame.
__attribute__((constructor(101), no_stack_protector)) void SeedStackGuard() {
  if (__stack_chk_guard != kUnsetGuard) return;
  FILETIME time;
  GetSystemTimeAsFileTime(&time);
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  std::uintptr_t seed = time.dwHighDateTime ^ time.dwLowDateTime ^ GetCurrentProcessId() ^
                        GetCurrentThreadId() ^ GetTickCount() ^ static_cast<DWORD>(counter.HighPart) ^
                        counter.LowPart;
  seed ^= reinterpret_cast<std::uintptr_t>(&seed);
  if (seed == kUnsetGuard || seed == 0) seed = kUnsetGuard + 1;
  __stack_chk_guard = seed;
}

}  // namespace
