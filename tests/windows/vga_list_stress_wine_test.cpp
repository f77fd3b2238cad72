// One thread replacing the keyword list through the real DLL while others probe
// the stand-in's one adapter. Every probe must see a whole list: one of the
// lists in place while it ran, never a torn one. The updater counts each update
// in and out, so a prober knows which lists those were and what the flag may be.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "vga_list_exports.h"
#include "wincheck.h"

namespace {

using vga_list_test::Exports;

constexpr int kProbers = 3;
constexpr int kRounds = 10;
constexpr int kKeep = -1;

// `count` short keywords that never match, then `last`. With this many entries
// the list's buffers are larger than the heap keeps in its own blocks: freeing
// them hands their pages back to the system, so a probe still walking a list
// that an unguarded swap let go of faults instead of passing unseen.
constexpr int kLong = 160000;

std::string LongList(int count, const char* last) {
  std::string text = "[";
  for (int i = 0; i < count; ++i) text += "\"~~~~\",";
  return text + "\"" + last + "\"]";
}

struct Update {
  std::string text;
  bool null;
  int flag;  // the flag afterwards, or kKeep when the list stays as it was
};

// A run of lists with "gtx" (flag set), then a run without (flag clear), with
// the texts that leave the list alone in between.
std::vector<Update> Round() {
  const std::vector<Update> set = {
      {vga_list_test::kGtx, false, 1},        {"[]", false, kKeep},
      {LongList(kLong, "gtx"), false, 1},     {"[\"gtx\",", false, kKeep},
      {LongList(kLong / 2, "gtx"), false, 1}, {"", true, kKeep},
  };
  const std::vector<Update> clear = {
      {vga_list_test::kNeverMatches, false, 0},   {"{\"list\":[\"gtx\"]}", false, kKeep},
      {LongList(kLong, "\\u0001"), false, 0},     {"[]", false, kKeep},
      {LongList(kLong / 2, "\\u0001"), false, 0}, {"[\"\\u0001\",", false, kKeep},
  };
  std::vector<Update> round;
  for (const std::vector<Update>* run : {&set, &clear}) {
    for (int i = 0; i < 4; ++i) round.insert(round.end(), run->begin(), run->end());
  }
  return round;
}

struct Shared {
  const Exports* dll;
  const std::vector<Update>* updates;
  std::vector<int> flagAfter;  // the flag once the first k updates are done
  volatile LONG sequence;      // 2k while k updates are done, 2k + 1 during the next
  volatile LONG done;
  volatile LONG probes;
  volatile LONG single;  // probes during which one list was in place
  volatile LONG wrong;
};

DWORD WINAPI Updater(void* arg) {
  Shared* s = static_cast<Shared*>(arg);
  for (const Update& u : *s->updates) {
    InterlockedIncrement(&s->sequence);
    s->dll->update(u.null ? nullptr : u.text.c_str());
    InterlockedIncrement(&s->sequence);
  }
  InterlockedExchange(&s->done, 1);
  return 0;
}

DWORD WINAPI Prober(void* arg) {
  Shared* s = static_cast<Shared*>(arg);
  while (!InterlockedCompareExchange(&s->done, 0, 0)) {
    const LONG before = InterlockedCompareExchange(&s->sequence, 0, 0);
    const vga_list_test::ProbeResult r = vga_list_test::Probe(*s->dll);
    const LONG after = InterlockedCompareExchange(&s->sequence, 0, 0);
    // The list read is the one after k updates, for some k in [before / 2, (after + 1) / 2].
    bool legitimate = false;
    bool both = false;
    for (LONG k = before / 2; k <= (after + 1) / 2; ++k) {
      legitimate = legitimate || r.flag == s->flagAfter[k];
      both = both || s->flagAfter[k] != s->flagAfter[before / 2];
    }
    InterlockedIncrement(&s->probes);
    if (!both) InterlockedIncrement(&s->single);
    if (!vga_list_test::ReportsTheAdapter(r) || !legitimate) InterlockedIncrement(&s->wrong);
  }
  return 0;
}

int Child() {
  Exports dll;
  if (!vga_list_test::Load(&dll)) return wincheck::Finish("vga_list_stress_wine_test");
  dll.update(vga_list_test::kNeverMatches);

  std::vector<Update> updates;
  const std::vector<Update> round = Round();
  for (int i = 0; i < kRounds; ++i) updates.insert(updates.end(), round.begin(), round.end());
  Shared shared{&dll, &updates, {0}, 0, 0, 0, 0, 0};
  for (const Update& u : updates) shared.flagAfter.push_back(u.flag == kKeep ? shared.flagAfter.back() : u.flag);

  HANDLE threads[kProbers + 1];
  for (int i = 1; i <= kProbers; ++i) threads[i] = CreateThread(nullptr, 0, Prober, &shared, 0, nullptr);
  threads[0] = CreateThread(nullptr, 0, Updater, &shared, 0, nullptr);
  for (HANDLE t : threads) {
    if (!CHECK(t != nullptr)) InterlockedExchange(&shared.done, 1);
  }
  for (HANDLE t : threads) {
    if (t) CHECK(WaitForSingleObject(t, 120000) == WAIT_OBJECT_0);
  }
  for (HANDLE t : threads) {
    if (t) CloseHandle(t);
  }

  std::printf("%zu updates, %ld probes (%ld within lists of one verdict), %ld wrong\n", updates.size(), shared.probes,
              shared.single, shared.wrong);
  CHECK(shared.sequence == 2 * static_cast<LONG>(updates.size()));
  CHECK(shared.probes > 0);
  CHECK(shared.wrong == 0);

  // Every update left what it should: a probe with the updates done sees the last verdict.
  const vga_list_test::ProbeResult last = vga_list_test::Probe(dll);
  CHECK(vga_list_test::ReportsTheAdapter(last));
  CHECK(last.flag == shared.flagAfter.back());

  // Every probe of every thread made one factory and gave back all it was handed.
  const DxgiStandinRecord record = dll.standin.Record();
  CHECK(record.factoryCalls == static_cast<UINT>(shared.probes + 1));
  vga_list_test::CheckReleased(record);
  return wincheck::Finish("vga_list_stress_wine_test");
}

}  // namespace

int main(int argc, char** argv) { return vga_list_test::Main(argc, argv, L"vga_list_stress", Child); }
