// A mingw host: links mirelplayer_wrapper.dll and the stand-in MirelPlayer.dll,
// drives every wrapper slot through the public header and compares the SDK's
// journal, line for line, with what each scenario must produce.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "mirel_standin.h"
#include "player_slots.h"
#include "mirelplayer_wrapper.h"
#include "wincheck.h"

namespace {

// The space in the URL must come through unescaped: ForwardingJournal expects these exact bytes in
// both the setUrl line and the call 4 line.
const char kUrl[] = "https://media.example/live stream.m3u8";

std::string Journal() { return MirelStandinJournal(); }

// The file and line passed on are those of this helper, the same for each caller, so the text in
// what is the only thing that tells failing comparisons apart.
bool Expect(const std::string& got, const std::string& want, const std::string& what) {
  return ::wincheck::CheckEqual(got, want, what.c_str(), __FILE__, __LINE__);
}

struct LogSink {
  std::vector<std::pair<int, std::string>> lines;
};

// userData must be the LogSink given to SetLogCallback. The sink has to outlive the wrapper,
// because destroying a wrapper still logs through the callback.
void OnLog(void* userData, int level, const char* message) {
  static_cast<LogSink*>(userData)->lines.emplace_back(level, message);
}

// Copies the representation instead of converting the value: 1.5f gives 0x3FC00000, where a cast
// to unsigned would give 1.
unsigned FloatBits(float f) {
  unsigned bits = 0;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// Pads to eight lower-case digits, as the journal writes values: 0x00C0FFEE becomes "00c0ffee".
std::string Hex(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

// The journal of DriveForwardingSlots; the player's own record lacks the source's lines.
std::string ForwardingJournal(unsigned value, bool source_lines = true) {
  std::string j = std::string("call 4 ") + kUrl + "\n";
  // The source's destructor line comes right after call 4, so the wrapper must have destroyed its
  // URL source before call 5 is made.
  if (source_lines) j = std::string("QRTUrlSource()\nsetUrl ") + kUrl + "\n" + j + "~QRTUrlSource()\n";
  for (int position : kPlayerNoArgPositions) j += "call " + std::to_string(position) + "\n";
  for (int position : kPlayerValuePositions) j += "call " + std::to_string(position) + " " + Hex(value) + "\n";
  return j;
}

// The last URL source: made by the SDK's own constructor (its virtual table and
// inline data intact at every call), in the wrapper's frame below this one,
// aligned, never moved.
void ExpectSourceInWrapperFrame() {
  const void* source = nullptr;
  Expect(MirelStandinSourceFaults(&source), "", "what the SDK saw of the source");
  // A local of this function marks the current stack depth. The source is already destroyed here,
  // so its address is only compared, as an integer, and never read through.
  const char here = 0;
  const auto at = reinterpret_cast<std::uintptr_t>(source);
  const auto frame = reinterpret_cast<std::uintptr_t>(&here);
  CHECK(source != nullptr);
  CHECK(at < frame && frame - at < 16 * 1024);
  CHECK(at % 16 == 0);
}

void NormalWrapper() {
  MirelPlayerWrapper* w = CreateMirelPlayer();
  if (!CHECK(w != nullptr)) return;
  Expect(Journal(), "CreatePlayer\n", "creation");
  MirelStandinReset(0);

  DriveForwardingSlots(w, kUrl, 0x00C0FFEEu);
  ExpectSourceInWrapperFrame();
  vantic_player::MirelPlayer* player = w->GetPlayer();
  CHECK(player != nullptr);
  LogSink sink;
  w->SetLogCallback(&OnLog, &sink);
  Expect(Journal(), ForwardingJournal(0x00C0FFEEu) + "enableLog 24\nsetLogCallback\n", "every slot");
  // The log calls are missing here because they go to the SDK as a whole and not through a player.
  Expect(MirelStandinPlayerJournal(player), ForwardingJournal(0x00C0FFEEu, false), "the player's calls");

  MirelStandinReset(0);
  w->SetLogCallback(&OnLog, &sink);
  w->Forward7();
  DestoryMirelPlayer(w);
  // Destruction shows as call 10 on the player followed by enableLog 0, in that order.
  Expect(Journal(), "enableLog 24\nsetLogCallback\ncall 7\ncall 10\nenableLog 0\n", "callback, then destruction");
  // The reset above clears the journal but not the sink, so both setLogCallback entries are here.
  // The enableLog calls appear in the journal only, never in the callback.
  const std::vector<std::pair<int, std::string>> reported{
      {24, "setLogCallback"}, {24, "setLogCallback"}, {24, "call 7"}, {24, "call 10"}};
  CHECK(sink.lines == reported);
}

void NullFactory() {
  MirelStandinReset(1);
  MirelPlayerWrapper* w = CreateMirelPlayer();
  if (!CHECK(w != nullptr)) return;
  Expect(Journal(), "CreatePlayer\n", "creation with a null factory");
  // The wrapper took its null player at creation, so restoring the factory now changes nothing for
  // it and only clears the journal.
  MirelStandinReset(0);
  DriveForwardingSlots(w, kUrl, 0xFFFFFFFFu);
  Expect(Journal(), "", "slots 1 to 14 reach nothing");
  CHECK(w->GetPlayer() == nullptr);
  LogSink sink;
  w->SetLogCallback(&OnLog, &sink);
  Expect(Journal(), "enableLog 24\nsetLogCallback\n", "the log still reaches the SDK");
  MirelStandinReset(0);
  DestoryMirelPlayer(w);
  // Without a player there is no call 10, but logging is still switched off.
  Expect(Journal(), "enableLog 0\n", "destruction without a player");
}

void NullCallback() {
  MirelPlayerWrapper* w = CreateMirelPlayer();
  if (!CHECK(w != nullptr)) return;
  MirelStandinReset(0);
  int user_data = 0;
  w->SetLogCallback(nullptr, &user_data);
  // Not even enableLog may be reached: the null test has to come before both SDK calls.
  Expect(Journal(), "", "a null callback calls nothing");
  DestoryMirelPlayer(w);
}

void SeveralWrappers() {
  MirelPlayerWrapper* w[3] = {CreateMirelPlayer(), CreateMirelPlayer(), CreateMirelPlayer()};
  for (MirelPlayerWrapper* one : w) {
    if (!CHECK(one != nullptr)) return;
  }
  Expect(Journal(), "CreatePlayer\nCreatePlayer\nCreatePlayer\n", "three creations");
  MirelStandinReset(0);
  // Wrapper i sends i + 1, so a call that lands on the wrong player shows up in that player's own
  // journal.
  for (unsigned i = 0; i < 3; ++i) w[i]->Forward22(i + 1);
  w[2]->Forward8();
  w[0]->Forward38(7);
  Expect(Journal(), "call 22 00000001\ncall 22 00000002\ncall 22 00000003\ncall 8\ncall 38 00000007\n",
         "interleaved calls");
  Expect(MirelStandinPlayerJournal(w[0]->GetPlayer()), "call 22 00000001\ncall 38 00000007\n", "first player");
  Expect(MirelStandinPlayerJournal(w[1]->GetPlayer()), "call 22 00000002\n", "second player");
  Expect(MirelStandinPlayerJournal(w[2]->GetPlayer()), "call 22 00000003\ncall 8\n", "third player");

  MirelStandinReset(0);
  DestoryMirelPlayer(w[1]);
  w[0]->Forward5();
  DestoryMirelPlayer(w[0]);
  DestoryMirelPlayer(w[2]);
  // The call 5 between the first two destructions proves that w[0] still works once w[1] is gone,
  // even though that destruction turned the log off.
  Expect(Journal(), "call 10\nenableLog 0\ncall 5\ncall 10\nenableLog 0\ncall 10\nenableLog 0\n",
         "destroyed out of order");
}

void ValuesBitForBit() {
  MirelPlayerWrapper* w = CreateMirelPlayer();
  if (!CHECK(w != nullptr)) return;
  const std::pair<const char*, unsigned> values[] = {
      {"0xFFFFFFFF", 0xFFFFFFFFu}, {"1", 1u}, {"bits of 1.5f", FloatBits(1.5f)}};
  for (const auto& v : values) {
    // One wrapper serves the three values, so the journal must be emptied before each pass or
    // earlier calls would be compared again.
    MirelStandinReset(0);
    DriveForwardingSlots(w, kUrl, v.second);
    Expect(Journal(), ForwardingJournal(v.second), std::string("value ") + v.first);
  }
  // Pins the bit pattern itself, so the third value really tests a float's bits, logged as
  // 3fc00000.
  CHECK(FloatBits(1.5f) == 0x3FC00000u);
  DestoryMirelPlayer(w);
}

void LongUrl() {
  MirelPlayerWrapper* w = CreateMirelPlayer();
  if (!CHECK(w != nullptr)) return;
  // 22 characters of prefix and 3000 of filler make 3022, which must reach the SDK uncut.
  const std::string url = "https://media.example/" + std::string(3000, 'x');
  MirelStandinReset(0);
  w->SetUrl(url.c_str());
  Expect(Journal(), "QRTUrlSource()\nsetUrl " + url + "\ncall 4 " + url + "\n~QRTUrlSource()\n", "a long URL");
  ExpectSourceInWrapperFrame();
  DestoryMirelPlayer(w);
}

void DestroyNull() {
  DestoryMirelPlayer(nullptr);
  Expect(Journal(), "", "destroying null calls nothing");
}

}  // namespace

int main() {
  const struct {
    const char* name;
    void (*run)();
  } scenarios[] = {
      {"normal wrapper", NormalWrapper},   {"null factory", NullFactory},
      {"null callback", NullCallback},     {"several wrappers", SeveralWrappers},
      {"values bit for bit", ValuesBitForBit}, {"a long URL", LongUrl},
      {"destroying null", DestroyNull},
  };
  for (const auto& s : scenarios) {
    // The failure count runs on over the whole program, so a scenario is named only if the count
    // moved while it ran.
    const int before = wincheck::Failures();
    // Scenarios can return early and leave entries or a live wrapper behind; the reset gives each
    // one an empty journal and a working factory.
    MirelStandinReset(0);
    s.run();
    if (wincheck::Failures() != before) std::printf("  in scenario: %s\n", s.name);
  }
  MirelStandinReset(0);
  return wincheck::Finish("player_wrapper_host");
}
