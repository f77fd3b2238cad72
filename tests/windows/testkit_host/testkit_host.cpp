// A host's integration test against the host test kit: it scripts the stand-in
// dxgi.dll's adapters, asks the wrapper for the verdict, drives a player and
// reads back what the stand-in SDK was called with. Exit status 0 when every
// check passed.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "MirelPlayer.h"
#include "dxgi_standin.h"
#include "mirel_standin.h"
#include "mirelplayer_wrapper.h"

namespace {

int g_failures = 0;

void Check(bool ok, const char* what) {
  if (ok) return;
  ++g_failures;
  printf("FAILED: %s\n", what);
}

bool Contains(const char* text, const char* part) { return text && strstr(text, part) != nullptr; }

}  // namespace

int main() {
  // The wrapper imports dxgi.dll, so the loader has it already: the kit's, beside us.
  DxgiStandinApi dxgi;
  if (!dxgi.Load(GetModuleHandleW(L"dxgi.dll"))) {
    printf("FAILED: the dxgi.dll loaded is not the test kit's stand-in\n");
    return 1;
  }

  struct Case {
    const char* name;
    const wchar_t* adapter;
    const char* keywords;  // for UpdateUnsupportVGA, or null
    HRESULT factory;       // what CreateDXGIFactory1 returns
    bool discrete;
    bool unsupported;
    const char* lowered;
  };
  const Case cases[] = {
      {"a discrete GPU", L"NVIDIA GeForce RTX 4070", nullptr, S_OK, true, false, "nvidia geforce rtx 4070"},
      {"an integrated GPU", L"Intel(R) UHD Graphics 770", nullptr, S_OK, false, false, "intel(r) uhd graphics 770"},
      {"a keyword the host set", L"AMD Radeon RX 7600", "[\"rx 76\"]", S_OK, true, true, "amd radeon rx 7600"},
      {"no adapter", nullptr, nullptr, S_OK, false, true, ""},
      // Unlike no adapter: the flag stays false, the name untouched.
      {"no DXGI factory", L"NVIDIA GeForce RTX 4070", nullptr, E_FAIL, false, false, ""},
  };
  for (const Case& c : cases) {
    printf("%s\n", c.name);
    dxgi.Reset();
    if (c.adapter) dxgi.AddAdapter(c.adapter, 0x10de, 0x2786, S_OK);
    if (c.keywords) UpdateUnsupportVGA(c.keywords);
    if (c.factory != S_OK) dxgi.FailFactory(c.factory, FALSE);
    char name[512] = {};
    MirelBool unsupported = !c.unsupported;
    const bool discrete = GetDiscreteGraphicsInfo(name, &unsupported);
    Check(discrete == c.discrete, "the discrete verdict");
    Check(unsupported == c.unsupported, "the unsupported flag");
    Check(strcmp(name, c.lowered) == 0, "the first adapter's name, lower-cased");
    Check(dxgi.Record().factoryCalls == 1, "one DXGI factory made by the probe");
  }

  printf("a player\n");
  MirelStandinReset(0);
  MirelPlayerWrapper* wrapper = CreateMirelPlayer();
  Check(wrapper != nullptr, "CreateMirelPlayer gives a wrapper");
  if (wrapper) {
    Check(wrapper->GetPlayer() != nullptr, "the stand-in SDK made a player");
    wrapper->SetUrl("https://media.example/testkit.mp4");
    wrapper->Forward10();
    const char* calls = MirelStandinPlayerJournal(wrapper->GetPlayer());
    Check(Contains(calls, "call 4 https://media.example/testkit.mp4\n"), "the player received the URL's source");
    Check(Contains(calls, "call 10\n"), "the player received position 10");
    DestoryMirelPlayer(wrapper);
  }
  const char* journal = MirelStandinJournal();
  Check(Contains(journal, "CreatePlayer\n"), "the journal holds CreatePlayer");
  Check(Contains(journal, "setUrl https://media.example/testkit.mp4\n"), "the journal holds setUrl and its text");
  Check(Contains(journal, "enableLog 0\n"), "destruction set the SDK's log level to 0");
  Check(MirelStandinSourceFaults(nullptr)[0] == '\0', "the URL source stayed where the SDK made it");

  printf(g_failures ? "%d checks failed\n" : "test kit host ok\n", g_failures);
  return g_failures ? 1 : 0;
}
