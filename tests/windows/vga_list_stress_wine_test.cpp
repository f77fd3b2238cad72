// One thread replacing the keyword list through the real DLL while others probe.
// Every probe must see a whole list: the empty keyword (everything unsupported)
// or one that never matches (the adapter's own verdict).
#include <windows.h>

#include <cstdio>

#include "vga_list_exports.h"
#include "wincheck.h"

namespace {

using vga_list_test::Exports;

constexpr int kProbers = 3;
constexpr DWORD kRunMs = 3000;

struct Shared {
  const Exports* dll;
  unsigned char base_flag;
  volatile LONG done;
  volatile LONG probes;
  volatile LONG wrong;
  volatile LONG updates;
};

DWORD WINAPI Updater(void* arg) {
  Shared* s = static_cast<Shared*>(arg);
  const char* texts[] = {
      "[\"\"]",
      "[\"\\u0001\", \"a keyword longer than a small-string buffer\\u0001\"]",
      "[]",
      "[\"\\u0001\",",
      nullptr,
      "{\"list\":[\"\"]}",
  };
  for (int i = 0; !InterlockedCompareExchange(&s->done, 0, 0); ++i) {
    s->dll->update(texts[i % 6]);
    InterlockedIncrement(&s->updates);
  }
  return 0;
}

DWORD WINAPI Prober(void* arg) {
  Shared* s = static_cast<Shared*>(arg);
  while (!InterlockedCompareExchange(&s->done, 0, 0)) {
    const vga_list_test::ProbeResult r = vga_list_test::Probe(*s->dll);
    InterlockedIncrement(&s->probes);
    if (r.wrote_name && r.flag != 1 && r.flag != s->base_flag) InterlockedIncrement(&s->wrong);
    if (r.flag > 1) InterlockedIncrement(&s->wrong);
  }
  return 0;
}

}  // namespace

int main() {
  Exports dll;
  if (!vga_list_test::Load(&dll)) return wincheck::Finish("vga_list_stress_wine_test");
  dll.update("[\"\\u0001\"]");
  Shared shared{&dll, vga_list_test::Probe(dll).flag, 0, 0, 0, 0};

  HANDLE threads[kProbers + 1];
  threads[0] = CreateThread(nullptr, 0, Updater, &shared, 0, nullptr);
  for (int i = 1; i <= kProbers; ++i) threads[i] = CreateThread(nullptr, 0, Prober, &shared, 0, nullptr);
  for (HANDLE t : threads) CHECK(t != nullptr);
  Sleep(kRunMs);
  InterlockedExchange(&shared.done, 1);
  CHECK(WaitForMultipleObjects(kProbers + 1, threads, TRUE, 60000) == WAIT_OBJECT_0);
  for (HANDLE t : threads) CloseHandle(t);

  std::printf("%ld updates, %ld probes, %ld wrong\n", shared.updates, shared.probes, shared.wrong);
  CHECK(shared.updates > 0);
  CHECK(shared.probes > 0);
  CHECK(shared.wrong == 0);
  return wincheck::Finish("vga_list_stress_wine_test");
}
