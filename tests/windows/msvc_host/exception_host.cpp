// An MSVC-built host (clang in MSVC mode, C++ exceptions through vcruntime140's
// frame handler, no other run-time) against a stand-in SDK that throws MSVC C++
// exceptions whose throw information its compiler made: from setUrl and from
// player position 4 they must reach the host's catch, by their type, with the URL
// source destroyed and the host's stack and SEH chain as they were; from the
// SDK's factory CreateMirelPlayer gives null and the exception is destroyed. An
// SEH exception that is no C++ one (a fault) reaches the host's __except from all
// three, the source destroyed on the way. DestoryMirelPlayer is called with the
// stack pointer checked around it. Exit status 0 when every check passed.
#include "host_check.h"
#include "mirel_standin.h"
#include "mirelplayer_wrapper.h"

namespace {

using JournalFn = const char*(__cdecl*)();
using ResetFn = void(__cdecl*)(int);
using ThrowOnFn = void(__cdecl*)(const char*);
using FaultOnFn = void(__cdecl*)(const char*);
using LiveFn = int(__cdecl*)();
using SourceFaultsFn = const char*(__cdecl*)(const void**);
JournalFn g_journal;
ResetFn g_reset;
ThrowOnFn g_throw_on;
FaultOnFn g_fault_on;
LiveFn g_live_exceptions;
SourceFaultsFn g_source_faults;

unsigned SehChainHead() {
  unsigned head;
  __asm__ volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}

// The caller's stack pointer, as seen from a frame one call deeper.
__attribute__((noinline)) unsigned CallerStack() { return reinterpret_cast<unsigned>(__builtin_frame_address(0)); }

struct Outcome {
  bool caught;
  bool by_type;  // as the SDK's own type, with the text it was thrown with
  bool locals_intact;
  bool stack_same;
  bool chain_same;
};

// Calls SetUrl inside the host's own try/catch and reports what the host saw.
__attribute__((noinline)) Outcome SetUrlCatching(MirelPlayerWrapper* w, const char* url) {
  Outcome outcome{false, false, false, false, false};
  volatile unsigned canary[8];
  for (unsigned i = 0; i < 8; ++i) canary[i] = 0xC0DE0000u + i;
  const unsigned chain = SehChainHead();
  const unsigned stack = CallerStack();
  try {
    w->SetUrl(url);
  } catch (const MirelStandinFailure& failure) {
    outcome.caught = true;
    outcome.by_type = Same(failure.what, "MirelPlayer stand-in failure");
  } catch (...) {
    outcome.caught = true;
  }
  outcome.stack_same = CallerStack() == stack;
  outcome.chain_same = SehChainHead() == chain;
  outcome.locals_intact = true;
  for (unsigned i = 0; i < 8; ++i) outcome.locals_intact = outcome.locals_intact && canary[i] == 0xC0DE0000u + i;
  return outcome;
}

const char kUrl[] = "https://media.example/clip.mp4";

// DestoryMirelPlayer is __cdecl: it leaves its argument for the caller to remove.
void Destroy(MirelPlayerWrapper* w) {
  CallExportChecked(&DestoryMirelPlayer, "DestoryMirelPlayer keeps the stack as __cdecl does", w);
}

void ThrowsOutOfSetUrl(const char* failing_call, const char* journal) {
  g_reset(0);
  MirelPlayerWrapper* w = CreateMirelPlayer();
  Check(w != nullptr, "a wrapper");
  if (!w) return;
  g_reset(0);
  // Many times over: a frame or a handler left behind would show.
  const int before = g_failures;
  for (int round = 0; round < 50 && g_failures == before; ++round) {
    g_reset(0);
    g_throw_on(failing_call);
    const Outcome outcome = SetUrlCatching(w, kUrl);
    Check(outcome.caught, "the SDK's exception reaches the host's catch");
    Check(outcome.by_type, "the host's catch takes it by its type");
    Check(outcome.locals_intact, "the host's locals survive");
    Check(outcome.stack_same, "the host's stack pointer is as before");
    Check(outcome.chain_same, "the host's SEH chain is as before");
    CheckText(g_journal(), journal, "the source is destroyed on the way out");
    CheckText(g_source_faults(nullptr), "", "what the SDK saw of the source");
    Check(g_live_exceptions() == 0, "the host's catch destroyed the exception");
  }
  // The wrapper still works.
  g_reset(0);
  const Outcome outcome = SetUrlCatching(w, kUrl);
  Check(!outcome.caught, "no exception without a failure");
  g_reset(0);
  Destroy(w);
  CheckText(g_journal(), "call 10\nenableLog 0\n", "destruction after the exceptions");
}

void FromSetUrl() {
  ThrowsOutOfSetUrl("setUrl", "QRTUrlSource()\nsetUrl https://media.example/clip.mp4\n~QRTUrlSource()\n");
}

void FromPosition4() {
  ThrowsOutOfSetUrl("call 4", "QRTUrlSource()\nsetUrl https://media.example/clip.mp4\n"
                              "call 4 https://media.example/clip.mp4\n~QRTUrlSource()\n");
}

__attribute__((noinline)) MirelPlayerWrapper* CreateCatching(bool* caught) {
  MirelPlayerWrapper* w = reinterpret_cast<MirelPlayerWrapper*>(1);
  try {
    w = CreateMirelPlayer();
  } catch (...) {
    *caught = true;
  }
  return w;
}

void FromTheFactory() {
  const int before = g_failures;
  for (int round = 0; round < 50 && g_failures == before; ++round) {
    g_reset(0);
    g_throw_on("CreatePlayer");
    bool caught = false;
    const unsigned chain = SehChainHead();
    MirelPlayerWrapper* w = CreateCatching(&caught);
    Check(!caught, "no exception leaves CreateMirelPlayer");
    Check(w == nullptr, "CreateMirelPlayer gives null when the factory throws");
    Check(SehChainHead() == chain, "the host's SEH chain is as before");
    CheckText(g_journal(), "CreatePlayer\n", "the factory was asked once");
    Check(g_live_exceptions() == 0, "the module destroyed the exception it caught");
  }
  g_reset(0);
  MirelPlayerWrapper* w = CreateMirelPlayer();
  Check(w != nullptr && w->GetPlayer() != nullptr, "a later creation works");
  Destroy(w);
}

constexpr unsigned long kFaultCode = 0xE0000001u;  // the stand-in's MIREL_STANDIN_FAULT_CODE

int TakeFault(unsigned long code, unsigned long* seen) {
  *seen = code;
  return code == kFaultCode ? 1 : 0;  // EXCEPTION_EXECUTE_HANDLER for the fault only
}

// The host's own SEH handler around one call.
__attribute__((noinline)) bool SetUrlUnderExcept(MirelPlayerWrapper* w, const char* url, unsigned long* code) {
  bool caught = false;
  __try {
    w->SetUrl(url);
  } __except (TakeFault(_exception_code(), code)) {
    caught = true;
  }
  return caught;
}

__attribute__((noinline)) bool CreateUnderExcept(MirelPlayerWrapper** made, unsigned long* code) {
  bool caught = false;
  __try {
    *made = CreateMirelPlayer();
  } __except (TakeFault(_exception_code(), code)) {
    caught = true;
  }
  return caught;
}

void FaultsPassThrough() {
  g_reset(0);
  MirelPlayerWrapper* w = CreateMirelPlayer();
  Check(w != nullptr, "a wrapper");
  if (!w) return;
  const struct {
    const char* failing_call;
    const char* journal;
  } cases[] = {
      {"setUrl", "QRTUrlSource()\nsetUrl https://media.example/clip.mp4\n~QRTUrlSource()\n"},
      {"call 4", "QRTUrlSource()\nsetUrl https://media.example/clip.mp4\ncall 4 https://media.example/clip.mp4\n"
                 "~QRTUrlSource()\n"},
  };
  for (const auto& c : cases) {
    g_reset(0);
    g_fault_on(c.failing_call);
    unsigned long code = 0;
    const unsigned chain = SehChainHead();
    Check(SetUrlUnderExcept(w, kUrl, &code), "a fault in SetUrl reaches the host's __except");
    Check(code == kFaultCode, "with its own code");
    Check(SehChainHead() == chain, "the host's SEH chain is as before");
    CheckText(g_journal(), c.journal, "the source is destroyed on the way out of a fault");
  }
  g_reset(0);
  Destroy(w);

  // Not a C++ exception: CreateMirelPlayer does not take it.
  g_reset(0);
  g_fault_on("CreatePlayer");
  MirelPlayerWrapper* made = reinterpret_cast<MirelPlayerWrapper*>(1);
  unsigned long code = 0;
  const unsigned chain = SehChainHead();
  Check(CreateUnderExcept(&made, &code), "a fault in the factory reaches the host's __except");
  Check(code == kFaultCode, "with its own code");
  Check(made == reinterpret_cast<MirelPlayerWrapper*>(1), "CreateMirelPlayer did not return");
  Check(SehChainHead() == chain, "the host's SEH chain is as before");
  CheckText(g_journal(), "CreatePlayer\n", "the factory was asked once");
}

const Scenario kScenarios[] = {
    {"an exception from setUrl", FromSetUrl},
    {"an exception from position 4", FromPosition4},
    {"an exception from the factory", FromTheFactory},
    {"faults that are no C++ exception", FaultsPassThrough},
};

template <class F>
F Hook(void* sdk, const char* name) {
  return reinterpret_cast<F>(GetProcAddress(sdk, name));
}

}  // namespace

extern "C" int _fltused = 0;

// What the type descriptor of the host's catch points to; MSVC's static run-time
// library would bring it. Catch matching compares the descriptors' names only.
extern "C" const void* const kTypeInfoTable[1] __asm__("??_7type_info@@6B@");
extern "C" const void* const kTypeInfoTable[1] = {nullptr};

extern "C" void __cdecl HostMain() {
  void* sdk = GetModuleHandleA("MirelPlayer.dll");
  g_journal = Hook<JournalFn>(sdk, "MirelStandinJournal");
  g_reset = Hook<ResetFn>(sdk, "MirelStandinReset");
  g_throw_on = Hook<ThrowOnFn>(sdk, "MirelStandinThrowOn");
  g_fault_on = Hook<FaultOnFn>(sdk, "MirelStandinFaultOn");
  g_live_exceptions = Hook<LiveFn>(sdk, "MirelStandinLiveExceptions");
  g_source_faults = Hook<SourceFaultsFn>(sdk, "MirelStandinSourceFaults");
  if (!sdk || !g_journal || !g_reset || !g_throw_on || !g_fault_on || !g_live_exceptions || !g_source_faults) {
    Print("FAILED the stand-in SDK's hooks are missing\n");
    ExitProcess(2);
  }
  RunScenarios("player_exception_host", kScenarios, [] { g_reset(0); });
}
