// The exhausted-heap runs of the native tests, built for Windows and run under
// Wine: each export's body, linked into this program so that the counting
// allocator reaches it, with the heap exhausted from the Nth allocation on for
// every N the call reaches. The log facility writes with the real calls; the
// last-error code is the thread's own. Runs in a copy of itself in a fresh folder
// beside the stand-in SDK and the stand-in dxgi.dll (their heaps are their own).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "alloc_fail.h"
#include "exhaustion.h"
#include "diagnostics/log.h"
#include "dxgi_standin.h"
#include "gpu/graphics_probe.h"
#include "gpu/unsupported_vga_list.h"
#include "gpu/vga_list_json.h"
#include "mirel_standin.h"
#include "player/player_factory.h"
#include "probe_support.h"
#include "wincheck.h"

namespace {


const char kProgram[] = "exhausted_heap_wine_test";
constexpr char kBuiltinKeywords[] = R"(["g31","g41","q35","express","r5","m430"])";

// `call` says whether its outputs were one of the defined ones (exhaustion.h);
// the last-error code is the thread's own.
template <class Call>
void Exhaust(const char* name, Call call) {
  probe::ScopedCase trace(name);
  long kept = 0;
  const mirel_test::ExhaustionRun run = mirel_test::ExhaustEachPoint(
      call, [](std::uint32_t code) { SetLastError(code); }, [] { return static_cast<std::uint32_t>(GetLastError()); },
      &kept);
  CHECK(run.normal_ok);
  CHECK(run.failing > 0);
  CHECK(run.bad.empty());
  for (std::size_t n : run.bad) std::printf("  exhausted from allocation %u on\n", static_cast<unsigned>(n));
}

int Child() {
  DxgiStandinApi dxgi;
  if (!CHECK(dxgi.Load(GetModuleHandleW(L"dxgi.dll")))) return wincheck::Finish(kProgram);
  dxgi.Reset();
  dxgi.AddAdapter(L"Intel(R) G41 Express Chipset", 0x8086, 0x2E32, S_OK);
  dxgi.AddAdapter(L"NVIDIA GeForce GTX 1650", 0x10DE, 0x1F82, S_OK);

  std::string buffer(512, 'X');
  const std::string normal = "intel(r) g41 express chipset" + std::string(512 - 28, 'X');
  const std::string failed = "<unknown>" + std::string(512 - 9, 'X');
  Exhaust("GetDiscreteGraphicsInfo", [&] {
    dxgi.ClearRecord();
    buffer.replace(0, buffer.size(), buffer.size(), 'X');
    bool flag = false;
    const bool result = mirel::ProbeDiscreteGraphics(&buffer[0], &flag);
    const DxgiStandinRecord r = dxgi.Record();
    return !result && flag && (buffer == normal || buffer == failed) && r.objectsLive == 0 && r.overReleases == 0;
  });

  mirel::UnsupportedVgaList& list = mirel::TheUnsupportedVgaList();
  const mirel::KeywordList old = list.Snapshot();
  const mirel::KeywordList fresh{u"a keyword longer than a small-string buffer", u"\u00e9t\u00e9", u""};
  const std::string json = R"(["a keyword longer than a small-string buffer","\u00e9t\u00e9",{"k":[1]}])";
  bool first = true;
  Exhaust("UpdateUnsupportVGA", [&] {
    if (first) {
      first = false;
      return list.Update(json.c_str()) == mirel::VgaListUpdate::kReplaced &&
             list.Update(kBuiltinKeywords) == mirel::VgaListUpdate::kReplaced;
    }
    list.Update(json.c_str());
    const bool kept = list.Read([&](const mirel::KeywordList& entries) { return entries == old; });
    const bool replaced = list.Read([&](const mirel::KeywordList& entries) { return entries == fresh; });
    return kept || (replaced && !mirel_test::AllocationFailed());
  });
  CHECK(list.Snapshot() == fresh);

  Exhaust("CreateMirelPlayer and DestoryMirelPlayer", [&] {
    MirelStandinReset(1);  // the SDK hands out no player: it would keep it for its journal
    MirelPlayerWrapper* wrapper = mirel::CreatePlayerWrapper();
    mirel::DestroyPlayerWrapper(wrapper);
    return wrapper != nullptr || mirel_test::AllocationFailed();
  });

  // The first run grows the kept stream's buffer for the short operand only.
  const std::string longer(3000, 'x');
  const std::string shorter = "short";
  const std::string* operand = nullptr;
  Exhaust("log statement", [&] {
    operand = operand == nullptr ? &shorter : &longer;
    MIREL_LOG(mirel::Severity::Info, "exhausted_heap_wine_test.cpp", 1) << "operand " << *operand << mirel::WideText(u" \u00e9");
    return true;
  });

  // Every line that reached the file is whole.
  size_t offset = 0;
  const std::vector<probe::LogLine> lines = probe::ParseLog(probe::ReadLogFrom(offset));
  CHECK(!lines.empty());
  int broken = 0;
  for (const probe::LogLine& line : lines) broken += line.wellFormed ? 0 : 1;
  CHECK(broken == 0);
  return wincheck::Finish(kProgram);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return Child();
  return probe::RunInFreshFolder(L"exhausted-heap", L"");
}
