// A host with MSVC's object layout (clang in MSVC mode, no C run-time): it sees
// the wrapper through the public header as an MSVC-built program does, drives
// every slot by name, destroys through DestoryMirelPlayer (each call with the
// stack pointer checked around it) and checks the stand-in SDK's journal. Exit
// status 0 when every check passed.
#include "../player_slots.h"
#include "host_check.h"
#include "mirelplayer_wrapper.h"

namespace {

// Zero-initialised, so usable without a run-time to construct it.
struct Text {
  // Holds size characters and a closing zero, so size stays at or below 2047. Longer text is cut
  // short without a report.
  char data[2048];
  unsigned size;

  void Clear() {
    size = 0;
    data[0] = '\0';
  }
  // The test leaves the last byte free for the closing zero. Returning the object lets calls be
  // chained.
  Text& Add(const char* s) {
    while (*s && size + 1 < sizeof data) data[size++] = *s++;
    data[size] = '\0';
    return *this;
  }
  // Writes the digits lowest first into a buffer, then copies them out backwards. With value 0xA,
  // base 16 and min_digits 8 the buffer gets "a" and seven zeros, which come out as "0000000a".
  // The do loop makes zero give one digit. The buffer has 12 places: enough for 32 bits in base 10
  // or 16, but not in base 2, and min_digits must not exceed 12.
  Text& AddNumber(unsigned value, unsigned base, int min_digits) {
    char digits[12];
    int n = 0;
    do {
      digits[n++] = "0123456789abcdef"[value % base];
      value /= base;
    } while (value != 0 || n < min_digits);
    while (n > 0 && size + 1 < sizeof data) data[size++] = digits[--n];
    data[size] = '\0';
    return *this;
  }
};

// One shared buffer for expected text. A pointer from ForwardingJournal shows new text once the
// next scenario step clears and refills it, so compare before building another.
Text g_want;

// The stand-in SDK's test hooks, looked up in the copy the wrapper DLL loaded.
using JournalFn = const char*(__cdecl*)();
using ResetFn = void(__cdecl*)(int);
using PlayerJournalFn = const char*(__cdecl*)(const void*);
using SourceFaultsFn = const char*(__cdecl*)(const void**);
JournalFn g_journal;
SourceFaultsFn g_source_faults;
// A nonzero argument makes the factory give no player; the call also empties the journal.
ResetFn g_reset;
PlayerJournalFn g_player_journal;

void CheckJournal(const char* want, const char* what) { CheckText(g_journal(), want, what); }

struct LogReport {
  int count;
  int level;
  void* user_data;
  bool saw_set_callback;
};
LogReport g_log;

// Level and user data are those of the latest message, while saw_set_callback stays set once seen,
// so later messages cannot hide it.
void __cdecl OnLog(void* userData, int level, const char* message) {
  ++g_log.count;
  g_log.level = level;
  g_log.user_data = userData;
  if (Same(message, "setLogCallback")) g_log.saw_set_callback = true;
}

const char kUrl[] = "file:///C:/media/clip one.mp4";
// Appends only; the caller clears g_want first.
void AddValueLines(unsigned value) {
  for (int position : kPlayerValuePositions) {
    g_want.Add("call ").AddNumber(position, 10, 1).Add(" ").AddNumber(value, 16, 8).Add("\n");
  }
}

// What DriveForwardingSlots leaves in the journal (or, without source_lines, in the player's record).
const char* ForwardingJournal(unsigned value, bool source_lines) {
  g_want.Clear();
  if (source_lines) g_want.Add("QRTUrlSource()\nsetUrl ").Add(kUrl).Add("\n");
  g_want.Add("call 4 ").Add(kUrl).Add("\n");
  // The source must outlive call 4, so its destructor line comes after that call.
  if (source_lines) g_want.Add("~QRTUrlSource()\n");
  for (int position : kPlayerNoArgPositions) g_want.Add("call ").AddNumber(position, 10, 1).Add("\n");
  AddValueLines(value);
  return g_want.data;
}

// DestoryMirelPlayer is __cdecl: it leaves its argument for the caller to remove.
void Destroy(MirelPlayerWrapper* w) {
  CallExportChecked(&DestoryMirelPlayer, "DestoryMirelPlayer keeps the stack as __cdecl does", w);
}

MirelPlayerWrapper* Create(int null_player) {
  g_reset(null_player);
  MirelPlayerWrapper* w = CreateMirelPlayer();
  Check(w != nullptr, "CreateMirelPlayer gives a wrapper");
  CheckJournal("CreatePlayer\n", "creation asks the SDK's factory only");
  // Drops the creation line, so that the caller's next journal check sees only its own calls.
  g_reset(0);
  return w;
}

void EverySlot() {
  MirelPlayerWrapper* w = Create(0);
  if (!w) return;
  // Eight different hex digits with the top bit set: a truncated, swapped or reordered value would
  // show in the journal.
  DriveForwardingSlots(w, kUrl, 0x89ABCDEFu);
  CheckJournal(ForwardingJournal(0x89ABCDEFu, true), "slots 1 to 14");
  // The source: the SDK's own class, made in the wrapper's frame below this one.
  const void* source = nullptr;
  CheckText(g_source_faults(&source), "", "what the SDK saw of the source");
  const char here = 0;
  const unsigned at = reinterpret_cast<unsigned>(source);
  const unsigned frame = reinterpret_cast<unsigned>(&here);
  // The stack grows down, so a frame made by a deeper call lies below this one. Testing at < frame
  // first keeps the unsigned subtraction from wrapping. That frame is gone by now, so the address
  // is only compared, never read through.
  Check(source != nullptr && at < frame && frame - at < 16 * 1024 && at % 16 == 0,
        "the source lies in the wrapper's frame, aligned");
  vantic_player::MirelPlayer* player = w->GetPlayer();
  Check(player != nullptr, "slot 15 gives the SDK player");
  CheckText(g_player_journal(player), ForwardingJournal(0x89ABCDEFu, false), "the player received every call");

  g_reset(0);
  // Cleared so that the level and user data checked below can come only from this registration.
  g_log = LogReport{};
  w->SetLogCallback(&OnLog, &g_log);
  CheckJournal("enableLog 24\nsetLogCallback\n", "slot 16");
  Check(g_log.saw_set_callback && g_log.level == 24 && g_log.user_data == &g_log,
        "the SDK reports to the host's callback with its user data");

  g_reset(0);
  Destroy(w);
  CheckJournal("call 10\nenableLog 0\n", "destruction");
}

void ValuesBitForBit() {
  MirelPlayerWrapper* w = Create(0);
  if (!w) return;
  const float one_and_a_half = 1.5f;
  // As floats, all ones is a NaN and 1 is the smallest subnormal, which a trip through
  // floating-point arithmetic could alter. 1.5f converted to an integer would arrive as 1 instead
  // of 0x3FC00000.
  const unsigned values[] = {0xFFFFFFFFu, 1u, __builtin_bit_cast(unsigned, one_and_a_half)};
  Check(values[2] == 0x3FC00000u, "bits of 1.5f");
  for (unsigned value : values) {
    g_reset(0);
    DriveValueSlots(w, value);
    g_want.Clear();
    AddValueLines(value);
    CheckJournal(g_want.data, "slots 9 to 14 pass the value unchanged");
  }
  Destroy(w);
}

void NullFactory() {
  MirelPlayerWrapper* w = Create(1);
  if (!w) return;
  DriveForwardingSlots(w, kUrl, 1u);
  CheckJournal("", "without a player slots 1 to 14 do nothing");
  Check(w->GetPlayer() == nullptr, "without a player slot 15 gives null");
  // Needs no reset before it, because the driven slots left the journal empty.
  w->SetLogCallback(&OnLog, &g_log);
  CheckJournal("enableLog 24\nsetLogCallback\n", "without a player the log still reaches the SDK");
  g_reset(0);
  Destroy(w);
  // There is no "call 10" line here, since that call goes to the player.
  CheckJournal("enableLog 0\n", "destruction without a player");
}

void NullCallback() {
  MirelPlayerWrapper* w = Create(0);
  if (!w) return;
  w->SetLogCallback(nullptr, &g_log);
  CheckJournal("", "a null callback calls nothing");
  Destroy(w);
}

void SeveralWrappers() {
  MirelPlayerWrapper* a = Create(0);
  MirelPlayerWrapper* b = Create(0);
  if (!a || !b) return;
  Check(a->GetPlayer() != b->GetPlayer(), "each wrapper has its own player");
  // Different values, so a call that reached the wrong player would show in the records.
  a->Forward32(0xAu);
  b->Forward32(0xBu);
  a->Forward9();
  CheckJournal("call 32 0000000a\ncall 32 0000000b\ncall 9\n", "two wrappers in turn");
  CheckText(g_player_journal(a->GetPlayer()), "call 32 0000000a\ncall 9\n", "first player");
  CheckText(g_player_journal(b->GetPlayer()), "call 32 0000000b\n", "second player");
  g_reset(0);
  Destroy(a);
  b->Forward11();
  Destroy(b);
  CheckJournal("call 10\nenableLog 0\ncall 11\ncall 10\nenableLog 0\n", "destroying one leaves the other working");
}

// Slot 0 is what an MSVC host's `delete` would call: the deleting destructor,
// flags bit 0 set, returning the object's address.
void SlotZeroIsTheDeletingDestructor() {
  MirelPlayerWrapper* w = Create(0);
  if (!w) return;
  using DeletingDestructor = void*(__thiscall*)(void*, unsigned int);
  // The object's first word points to its table of virtual functions, and entry 0 is taken from
  // there.
  DeletingDestructor slot0 = (*reinterpret_cast<DeletingDestructor* const*>(w))[0];
  // Bit 0 asks for the memory to be freed as well, so w is compared only as an address and must
  // not go to Destroy afterwards.
  Check(slot0(w, 1u) == w, "slot 0 returns this");
  CheckJournal("call 10\nenableLog 0\n", "slot 0 destroys the wrapper");
}

void DestroyNull() {
  g_reset(0);
  Destroy(nullptr);
  CheckJournal("", "destroying null calls nothing");
}

const Scenario kScenarios[] = {
    {"every slot", EverySlot},
    {"values bit for bit", ValuesBitForBit},
    {"null factory", NullFactory},
    {"null callback", NullCallback},
    {"several wrappers", SeveralWrappers},
    {"slot 0 is the deleting destructor", SlotZeroIsTheDeletingDestructor},
    {"destroying null", DestroyNull},
};

}  // namespace

// The compiler refers to this symbol when code uses floating point; the C run-time normally
// defines it, and without it the link fails.
extern "C" int _fltused = 0;

extern "C" void __cdecl HostMain() {
  // Finds only a module already loaded into the process and adds no reference to it.
  void* sdk = GetModuleHandleA("MirelPlayer.dll");
  g_journal = reinterpret_cast<JournalFn>(GetProcAddress(sdk, "MirelStandinJournal"));
  g_reset = reinterpret_cast<ResetFn>(GetProcAddress(sdk, "MirelStandinReset"));
  g_player_journal = reinterpret_cast<PlayerJournalFn>(GetProcAddress(sdk, "MirelStandinPlayerJournal"));
  g_source_faults = reinterpret_cast<SourceFaultsFn>(GetProcAddress(sdk, "MirelStandinSourceFaults"));
  if (!sdk || !g_journal || !g_reset || !g_player_journal || !g_source_faults) {
    Print("FAILED the stand-in SDK's hooks are missing\n");
    // Status 2 tells a missing hook from a failed check, which ends with 1.
    ExitProcess(2);
  }
  RunScenarios("player_msvc_host", kScenarios, [] { g_reset(0); });
}
