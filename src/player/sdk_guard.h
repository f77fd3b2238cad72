#pragma once
// Calls into the SDK that must clean up after an SDK exception. The SDK is built
// by MSVC: its C++ exceptions are SEH exceptions (code 0xE06D7363), which this
// module's own C++ unwinding never sees on 32-bit Windows.
namespace mirel {

// On Windows a body must not throw a C++ exception of this module's own: the
// guard's frame is not one DWARF unwinding can pass.
using GuardedFn = void (*)(void* context);

// Runs body(context). When an exception leaves body, cleanup(context) runs while
// it unwinds, and the exception goes on to the caller unchanged.
void CallWithCleanup(GuardedFn body, GuardedFn cleanup, void* context);

// Runs body(context) and returns true. When it ends in an SDK exception (an MSVC
// C++ exception on Windows, any C++ exception natively), the exception is caught
// and destroyed, cleanup(context) runs and the result is false. Other exceptions
// run cleanup(context) as they unwind and go on to the caller.
bool CallCatchingSdkException(GuardedFn body, GuardedFn cleanup, void* context);

// Runs body(context) and returns true. When any exception leaves body (on Windows
// an SEH exception of any code: the SDK's C++ exceptions, a fault of its code; any
// C++ exception natively), it is caught (an MSVC C++ exception's object
// destroyed), cleanup(context) runs, *code is set to the exception's code and the
// result is false. For a caller that runs an SDK's code to watch it (mirelprobe).
bool CallCatchingAnyException(GuardedFn body, GuardedFn cleanup, void* context, unsigned long* code);

}  // namespace mirel
