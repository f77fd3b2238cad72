// The DLL's hardening as the running image shows it, through its load
// configuration in memory:
// - the stack guard the loader fills is no longer its initial value;
// - every SEH handler that the DLL installs in the thread's FS:[0] chain while a
//   call runs is in its SafeSEH table (the chain is read when the SDK throws);
// - every function a host reaches through a pointer (the exports and all
//   seventeen wrapper slots) is in its Control Flow Guard function table;
// - a protected frame whose guard is overwritten fails fast: one last-chance
//   STATUS_STACK_BUFFER_OVERRUN with FAST_FAIL_STACK_COOKIE_CHECK_FAILURE, and that
//   exit code (in a child process: this program, run with "overrun", debugged).
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "mirel_standin.h"
#include "mirelplayer_wrapper.h"
#include "wincheck.h"

extern "C" std::uintptr_t __stack_chk_guard;

namespace {

constexpr DWORD kUnsetGuard = 0xBB40E64Eu;
constexpr int kWrapperSlots = 17;

// The x86 load configuration's fields read here (their offsets in the PE format).
struct LoadConfig {
  DWORD securityCookie = 0;       // 0x3C, a VA
  DWORD seHandlerTable = 0;       // 0x40, a VA of RVAs
  DWORD seHandlerCount = 0;       // 0x44
  DWORD guardFunctionTable = 0;   // 0x50, a VA of RVAs (plus metadata bytes)
  DWORD guardFunctionCount = 0;   // 0x54
  DWORD guardFlags = 0;           // 0x58
};

const BYTE* Base(HMODULE module) { return reinterpret_cast<const BYTE*>(module); }

bool ReadLoadConfig(HMODULE module, LoadConfig* out) {
  const BYTE* base = Base(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG];
  if (dir.VirtualAddress == 0 || dir.Size < 0x5C) return false;
  const BYTE* lc = base + dir.VirtualAddress;
  auto field = [lc](unsigned offset) {
    DWORD value;
    std::memcpy(&value, lc + offset, sizeof value);
    return value;
  };
  out->securityCookie = field(0x3C);
  out->seHandlerTable = field(0x40);
  out->seHandlerCount = field(0x44);
  out->guardFunctionTable = field(0x50);
  out->guardFunctionCount = field(0x54);
  out->guardFlags = field(0x58);
  return true;
}

DWORD SizeOfImage(HMODULE module) {
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(Base(module));
  return reinterpret_cast<const IMAGE_NT_HEADERS32*>(Base(module) + dos->e_lfanew)->OptionalHeader.SizeOfImage;
}

std::vector<DWORD> SafeSehTable(const LoadConfig& lc) {
  const auto* rvas = reinterpret_cast<const DWORD*>(static_cast<std::uintptr_t>(lc.seHandlerTable));
  return std::vector<DWORD>(rvas, rvas + lc.seHandlerCount);
}

std::vector<DWORD> GuardFunctionTable(const LoadConfig& lc) {
  const BYTE* at = reinterpret_cast<const BYTE*>(static_cast<std::uintptr_t>(lc.guardFunctionTable));
  const unsigned stride = 4 + (lc.guardFlags >> 28);
  std::vector<DWORD> rvas(lc.guardFunctionCount);
  for (DWORD i = 0; i < lc.guardFunctionCount; ++i) std::memcpy(&rvas[i], at + i * stride, sizeof(DWORD));
  return rvas;
}

// The handlers in the FS:[0] chain at the first sight of each exception. Plain
// storage: the vectored handler runs inside the exception dispatch.
void* g_chain[64];
int g_chainLength;
bool g_chainRead;

LONG CALLBACK ReadChain(EXCEPTION_POINTERS*) {
  if (g_chainRead) return EXCEPTION_CONTINUE_SEARCH;
  g_chainRead = true;
  auto* tib = reinterpret_cast<NT_TIB*>(NtCurrentTeb());
  for (auto* r = tib->ExceptionList; r != reinterpret_cast<EXCEPTION_REGISTRATION_RECORD*>(-1) && g_chainLength < 64;
       r = r->Next) {
    g_chain[g_chainLength++] = reinterpret_cast<void*>(r->Handler);
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

bool Listed(const std::vector<DWORD>& table, HMODULE module, const void* function) {
  const DWORD rva = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(function) -
                                       reinterpret_cast<std::uintptr_t>(module));
  return std::find(table.begin(), table.end(), rva) != table.end();
}

void ExpectLoaderFilledTheGuard(const LoadConfig& lc) {
  const DWORD cookie = *reinterpret_cast<const DWORD*>(static_cast<std::uintptr_t>(lc.securityCookie));
  CHECK(cookie != kUnsetGuard);
  CHECK(cookie != 0);
  // This program has no load configuration: its own guard was seeded at start-up.
  CHECK(__stack_chk_guard != kUnsetGuard);
}

// The SDK's factory throws; the DLL's guard frame is in the chain when the
// exception is first seen, and the DLL takes it (CreateMirelPlayer gives null).
void ExpectEveryInstalledHandlerListed(HMODULE module, const LoadConfig& lc) {
  const std::vector<DWORD> table = SafeSehTable(lc);
  PVOID veh = AddVectoredExceptionHandler(1, &ReadChain);
  CHECK(veh != nullptr);
  g_chainLength = 0;
  g_chainRead = false;
  MirelStandinReset(0);
  MirelStandinThrowOn("CreatePlayer");
  MirelPlayerWrapper* w = CreateMirelPlayer();
  MirelStandinThrowOn(nullptr);
  RemoveVectoredExceptionHandler(veh);
  CHECK(w == nullptr);
  CHECK(g_chainRead);
  const auto begin = reinterpret_cast<std::uintptr_t>(module);
  const std::uintptr_t end = begin + SizeOfImage(module);
  int ours = 0;
  for (int i = 0; i < g_chainLength; ++i) {
    const auto handler = reinterpret_cast<std::uintptr_t>(g_chain[i]);
    if (handler < begin || handler >= end) continue;
    ++ours;
    if (!Listed(table, module, g_chain[i])) {
      std::printf("handler at DLL offset 0x%lx is not in the SafeSEH table\n",
                  static_cast<unsigned long>(handler - begin));
      CHECK(!"every installed handler in the SafeSEH table");
    }
  }
  CHECK(ours > 0);  // the guard frame was seen
}

void ExpectPointerTargetsListed(HMODULE module, const LoadConfig& lc) {
  const std::vector<DWORD> table = GuardFunctionTable(lc);
  CHECK(std::is_sorted(table.begin(), table.end()));
  for (const char* name :
       {"CreateMirelPlayer", "DestoryMirelPlayer", "GetDiscreteGraphicsInfo", "GetHandleVerifier", "UpdateUnsupportVGA"}) {
    FARPROC f = GetProcAddress(module, name);
    CHECK(f != nullptr);
    if (f && !Listed(table, module, reinterpret_cast<const void*>(f))) {
      std::printf("export %s is not in the CFG function table\n", name);
      CHECK(!"every export in the CFG function table");
    }
  }
  MirelStandinReset(0);
  MirelPlayerWrapper* w = CreateMirelPlayer();
  CHECK(w != nullptr);
  if (!w) return;
  void* const* slots = *reinterpret_cast<void* const* const*>(w);
  for (int slot = 0; slot < kWrapperSlots; ++slot) {
    if (!Listed(table, module, slots[slot])) {
      std::printf("wrapper slot %d is not in the CFG function table\n", slot);
      CHECK(!"every wrapper slot in the CFG function table");
    }
  }
  DestoryMirelPlayer(w);
}

// Copies more than the frame's buffer holds, over its guard.
__attribute__((noinline)) void Overrun(const char* text, std::size_t length) {
  char buffer[16];
  std::memcpy(buffer, text, length);
  __asm__ volatile("" : : "r"(buffer) : "memory");  // the copy stays, into this frame
}

// The overrun child runs under this process as its debugger: a fail-fast shows as
// one last-chance exception with the stack cookie's code and the fail-fast code,
// which is what Windows Error Reporting keeps; a bare TerminateProcess shows none.
void ExpectOverrunFailsFast() {
  wchar_t self[MAX_PATH];
  CHECK(GetModuleFileNameW(nullptr, self, MAX_PATH) > 0);
  wchar_t commandLine[MAX_PATH + 16];
  std::swprintf(commandLine, MAX_PATH + 16, L"\"%ls\" overrun", self);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child = {};
  if (!CHECK(CreateProcessW(self, commandLine, nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr,
                            &startup, &child))) {
    return;
  }
  constexpr ULONG_PTR kFastFailStackCookieCheck = 2;
  int failFasts = 0;
  DWORD code = 0;
  for (bool running = true; running;) {
    DEBUG_EVENT event = {};
    if (!CHECK(WaitForDebugEvent(&event, 30000))) {
      TerminateProcess(child.hProcess, 1);
      break;
    }
    DWORD answer = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
      case EXCEPTION_DEBUG_EVENT: {
        const EXCEPTION_RECORD& r = event.u.Exception.ExceptionRecord;
        if (r.ExceptionCode == STATUS_STACK_BUFFER_OVERRUN) {
          std::printf("overrun child: 0x%08lx, first chance %lu, code %lu\n", r.ExceptionCode,
                      event.u.Exception.dwFirstChance, r.NumberParameters ? static_cast<unsigned long>(r.ExceptionInformation[0]) : 0ul);
          if (r.NumberParameters >= 1 && r.ExceptionInformation[0] == kFastFailStackCookieCheck) ++failFasts;
        }
        if (r.ExceptionCode != EXCEPTION_BREAKPOINT) answer = DBG_EXCEPTION_NOT_HANDLED;
        break;
      }
      case CREATE_PROCESS_DEBUG_EVENT:
        if (event.u.CreateProcessInfo.hFile) CloseHandle(event.u.CreateProcessInfo.hFile);
        break;
      case LOAD_DLL_DEBUG_EVENT:
        if (event.u.LoadDll.hFile) CloseHandle(event.u.LoadDll.hFile);
        break;
      case EXIT_PROCESS_DEBUG_EVENT:
        code = event.u.ExitProcess.dwExitCode;
        running = false;
        break;
      default:
        break;
    }
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, answer);
  }
  if (code != STATUS_STACK_BUFFER_OVERRUN) std::printf("the overrun child ended with 0x%08lx\n", code);
  CHECK(code == STATUS_STACK_BUFFER_OVERRUN);
  CHECK(failFasts == 1);
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "overrun") == 0) {
    static const char kText[64] = "far longer than the sixteen bytes the frame has";
    volatile std::size_t length = sizeof kText;
    Overrun(kText, length);
    return 0;  // not reached: the guard check ends the process
  }
  HMODULE module = GetModuleHandleW(L"mirelplayer_wrapper.dll");
  CHECK(module != nullptr);
  LoadConfig lc;
  if (module && CHECK(ReadLoadConfig(module, &lc))) {
    ExpectLoaderFilledTheGuard(lc);
    ExpectEveryInstalledHandlerListed(module, lc);
    ExpectPointerTargetsListed(module, lc);
  }
  ExpectOverrunFailsFast();
  return wincheck::Finish("hardening_wine_test");
}
