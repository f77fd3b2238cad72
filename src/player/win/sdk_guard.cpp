// The SDK throws MSVC C++ exceptions, which are SEH exceptions; this module's own
// unwinding (DWARF) runs no cleanup while one passes. So the guarded calls run
// inside an SEH frame of our own, registered in the thread's chain at FS:[0]:
// its handler runs the cleanup on the unwind pass of any exception, and
// the catching calls take an MSVC C++ exception (or, for CallCatchingAnyException,
// any exception) on the search pass.
#include <windows.h>

#include "player/sdk_guard.h"

namespace mirel {

namespace {

// Read by the assembly below: keep the layout.
struct Guard {
  GuardedFn body;        // +0
  void* context;         // +4
  GuardedFn cleanup;     // +8
  int catchSdk;          // +12: on the search pass, take MSVC C++ exceptions (1) or any (2)
  int cleaned;           // +16
  DWORD code;            // +20: the code of the exception taken
};

// The frame's record on the stack of mirel_guarded_call; the first two fields are
// what the system walks.
struct Registration {
  Registration* next;
  void* handler;
  void* resumeFrame;  // mirel_guarded_call's EBP
  Guard* guard;
};

constexpr DWORD kMsvcCppException = 0xE06D7363u;  // 'msc' | 0xE0000000
constexpr DWORD kUnwinding = 0x2u | 0x4u;         // EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND

// MSVC's throw information (x86: plain pointers); only the destructor is read.
struct ThrowInfo {
  unsigned attributes;
  void* destructor;
};

bool IsMsvcCppException(const EXCEPTION_RECORD& record) {
  if (record.ExceptionCode != kMsvcCppException || record.NumberParameters < 3) return false;
  const ULONG_PTR magic = record.ExceptionInformation[0];
  // 0x19930520 to 0x19930522: the versions of MSVC's exception layout.
  return magic >= 0x19930520u && magic <= 0x19930522u && record.ExceptionInformation[2] != 0;
}

// What MSVC's catch does once its handler is done: run the thrown object's
// destructor (a __thiscall member, object in ECX; __fastcall passes the first
// argument there too and pops the same nothing).
void DestroyThrownObject(const EXCEPTION_RECORD& record) {
  void* object = reinterpret_cast<void*>(record.ExceptionInformation[1]);
  const ThrowInfo* info = reinterpret_cast<const ThrowInfo*>(record.ExceptionInformation[2]);
  if (!object || !info->destructor) return;
  using Destructor = void(__fastcall*)(void* object, void* unused);
  reinterpret_cast<Destructor>(info->destructor)(object, nullptr);
}

}  // namespace

}  // namespace mirel

extern "C" {
int MirelGuardedCall(mirel::Guard* guard) __asm__("mirel_guarded_call");
[[noreturn]] void MirelGuardResume(mirel::Registration* frame) __asm__("mirel_guard_resume");
void MirelGlobalUnwind(void* frame, EXCEPTION_RECORD* record) __asm__("mirel_global_unwind");
EXCEPTION_DISPOSITION MirelGuardHandler(EXCEPTION_RECORD* record, void* frame, CONTEXT* context, void* dispatcher)
    __asm__("mirel_guard_handler");
}

EXCEPTION_DISPOSITION MirelGuardHandler(EXCEPTION_RECORD* record, void* frame, CONTEXT*, void*) {
  auto* registration = static_cast<mirel::Registration*>(frame);
  mirel::Guard& guard = *registration->guard;
  if (record->ExceptionFlags & mirel::kUnwinding) {
    // Someone further out takes the exception: clean up, and let it go on.
    if (!guard.cleaned) {
      guard.cleaned = 1;
      guard.cleanup(guard.context);
    }
    return ExceptionContinueSearch;
  }
  const bool sdkException = mirel::IsMsvcCppException(*record);
  if (guard.catchSdk == 0 || (guard.catchSdk == 1 && !sdkException)) return ExceptionContinueSearch;
  // Take it: unwind the SDK's frames inside ours, destroy the thrown object as
  // MSVC's catch would, and resume in mirel_guarded_call, which returns 1.
  guard.code = record->ExceptionCode;
  MirelGlobalUnwind(frame, record);
  if (sdkException) mirel::DestroyThrownObject(*record);
  MirelGuardResume(registration);
}

// int mirel_guarded_call(Guard*): registers the frame, calls guard->body(context),
// unregisters; 0 on return, 1 when the handler took an exception.
// void mirel_guard_resume(Registration*): back into that frame, on its stack.
// void mirel_global_unwind(frame, record): RtlUnwind up to frame. x86 RtlUnwind
// need not keep EBX, ESI, EDI or EBP, so they are kept here, as MSVC's run-time
// does around it.
__asm__(
    ".text\n"
    ".p2align 4\n"
    "mirel_guarded_call:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  pushl %ebx\n"
    "  pushl %esi\n"
    "  pushl %edi\n"
    "  subl $16, %esp\n"
    "  movl 8(%ebp), %eax\n"
    "  movl %eax, 12(%esp)\n"
    "  movl %ebp, 8(%esp)\n"
    "  movl $mirel_guard_handler, 4(%esp)\n"
    "  movl %fs:0, %ecx\n"
    "  movl %ecx, (%esp)\n"
    "  movl %esp, %fs:0\n"
    "  pushl 4(%eax)\n"
    "  call *(%eax)\n"
    "  addl $4, %esp\n"
    "  movl (%esp), %ecx\n"
    "  movl %ecx, %fs:0\n"
    "  xorl %eax, %eax\n"
    "mirel_guarded_call_out:\n"
    "  addl $16, %esp\n"
    "  popl %edi\n"
    "  popl %esi\n"
    "  popl %ebx\n"
    "  popl %ebp\n"
    "  ret\n"
    "mirel_guard_resume:\n"
    "  movl 4(%esp), %eax\n"
    "  movl 8(%eax), %ebp\n"
    "  movl %eax, %esp\n"
    "  movl (%esp), %ecx\n"
    "  movl %ecx, %fs:0\n"
    "  movl $1, %eax\n"
    "  jmp mirel_guarded_call_out\n"
    ".p2align 4\n"
    "mirel_global_unwind:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  pushl %ebx\n"
    "  pushl %esi\n"
    "  pushl %edi\n"
    "  pushl %ebp\n"
    "  pushl $0\n"
    "  pushl 12(%ebp)\n"
    "  pushl $mirel_global_unwind_back\n"
    "  pushl 8(%ebp)\n"
    "  call *\"__imp__RtlUnwind@16\"\n"
    "mirel_global_unwind_back:\n"
    "  popl %ebp\n"
    "  popl %edi\n"
    "  popl %esi\n"
    "  popl %ebx\n"
    "  movl %ebp, %esp\n"
    "  popl %ebp\n"
    "  ret\n");
// The DLL's SafeSEH table lists mirel_guard_handler (module/win/load_config.cpp):
// a handler installed here must be listed there, or the loader refuses it.

namespace mirel {

void CallWithCleanup(GuardedFn body, GuardedFn cleanup, void* context) {
  Guard guard{body, context, cleanup, 0, 0, 0};
  MirelGuardedCall(&guard);
}

bool CallCatchingSdkException(GuardedFn body, GuardedFn cleanup, void* context) {
  Guard guard{body, context, cleanup, 1, 0, 0};
  if (MirelGuardedCall(&guard) == 0) return true;
  cleanup(context);
  return false;
}

bool CallCatchingAnyException(GuardedFn body, GuardedFn cleanup, void* context, unsigned long* code) {
  Guard guard{body, context, cleanup, 2, 0, 0};
  if (MirelGuardedCall(&guard) == 0) return true;
  *code = guard.code;
  cleanup(context);
  return false;
}

}  // namespace mirel
