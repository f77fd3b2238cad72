// The stand-in's throw, compiled by clang in MSVC mode with C++ exceptions: the
// compiler makes the throw information a catcher reads (the type descriptor, the
// catchable types, the destructor) and calls _CxxThrowException. Without a C
// run-time, the two things such a throw needs from one are here: that function,
// raising the SEH exception as MSVC's run-time does, and type_info's virtual
// table, which the type descriptor points to.
#include "mirel_standin.h"
#include "standin_throw.h"

using Size = decltype(sizeof 0);

extern "C" {
__declspec(dllimport) void __stdcall RaiseException(unsigned long code, unsigned long flags, unsigned long count,
                                                    const Size* arguments);

// What the type descriptors' first word names; nothing reads it here.
extern const void* const kTypeInfoTable[1] __asm__("??_7type_info@@6B@");
const void* const kTypeInfoTable[1] = {nullptr};

[[noreturn]] void __stdcall _CxxThrowException(void* object, void* throwInfo) {
  // 0x19930520: the layout version of MSVC's throw information.
  const Size arguments[3] = {0x19930520u, reinterpret_cast<Size>(object), reinterpret_cast<Size>(throwInfo)};
  RaiseException(0xE06D7363u, 1u /* non-continuable */, 3, arguments);
  __builtin_unreachable();
}
}

namespace {
int g_live;
}

MirelStandinFailure::MirelStandinFailure(const char* text) : what(text) {
  __atomic_fetch_add(&g_live, 1, __ATOMIC_SEQ_CST);
}
MirelStandinFailure::MirelStandinFailure(const MirelStandinFailure& other) : what(other.what) {
  __atomic_fetch_add(&g_live, 1, __ATOMIC_SEQ_CST);
}
MirelStandinFailure::~MirelStandinFailure() { __atomic_fetch_sub(&g_live, 1, __ATOMIC_SEQ_CST); }

void ThrowStandinFailure(const char* what) { throw MirelStandinFailure(what); }

int LiveStandinFailures() { return __atomic_load_n(&g_live, __ATOMIC_SEQ_CST); }
