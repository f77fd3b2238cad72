// Each export's body with the heap exhausted from the Nth allocation on, for every
// N the call reaches: the defined result, no exception or terminate, the caller's
// last-error code kept, every line whole, and nothing left allocated.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../probe/fake_dxgi.h"
#include "alloc_fail.h"
#include "diagnostics/last_error.h"
#include "exhaustion.h"
#include "diagnostics/log.h"
#include "diagnostics/log_facility.h"
#include "log_platform_switch.h"
#include "gpu/graphics_probe.h"
#include "gpu/unsupported_vga_list.h"
#include "gpu/vga_list_json.h"
#include "mirel_standin.h"
#include "player/player_factory.h"
#include "system_log_platform.h"

namespace {

using mirel::Severity;

constexpr char kBuiltinKeywords[] = R"(["g31","g41","q35","express","r5","m430"])";

// A log sink that allocates nothing and checks each write is one whole line.
struct Sink {
  int writes = 0;
  int broken = 0;  // writes that are not exactly one line ending in its line feed

  static Sink& Get() {
    static Sink sink;
    return sink;
  }
  static void Write(const char* bytes, std::size_t count) {
    Sink& s = Get();
    ++s.writes;
    if (count == 0 || bytes[count - 1] != '\n' || std::memchr(bytes, '\n', count - 1) != nullptr) ++s.broken;
  }
};

class ExhaustedHeap : public ::testing::Test {
 protected:
  ExhaustedHeap() : platform_(mirel::kSystemLogPlatform) {
    platform_.open_append = [](const char16_t*) -> mirel::LogHandle { return &Sink::Get(); };
    platform_.ends_mid_line = [](const char16_t*) { return false; };
    platform_.write_file = [](mirel::LogHandle, const char* bytes, std::size_t count) {
      Sink::Write(bytes, count);
      return count;
    };
    platform_.write_stderr = &Sink::Write;
    mirel::SetProcessLogForTest(&log_);
  }
  ~ExhaustedHeap() override { mirel::SetProcessLogForTest(nullptr); }

  // Allocations the stand-in SDK keeps by design (it keeps every player it made).
  long kept_by_sdk_ = 0;

  // `call` says whether its outputs were one of the defined ones (exhaustion.h).
  void Exhaust(const std::function<bool()>& call) {
    const int broken = Sink::Get().broken;
    const mirel_test::ExhaustionRun run = mirel_test::ExhaustEachPoint(
        call, [](std::uint32_t code) { mirel::platform::SetLastErrorCode(code); },
        [] { return mirel::platform::GetLastErrorCode(); }, &kept_by_sdk_);
    EXPECT_TRUE(run.normal_ok) << "the call with a normal heap";
    EXPECT_GT(run.failing, 0u) << "the call should allocate on its way";
    EXPECT_EQ(run.bad, std::vector<std::size_t>{}) << "exhausted from these allocations on";
    EXPECT_EQ(Sink::Get().broken, broken) << "a line lost its line feed or was split";
  }

 private:
  mirel::LogPlatform platform_;
  mirel::LogFacility log_{platform_};
};

TEST_F(ExhaustedHeap, GetDiscreteGraphicsInfo) {
  fake_dxgi::Dxgi dxgi({fake_dxgi::Named(u"Intel(R) G41 Express Chipset"),
                        fake_dxgi::Named(u"NVIDIA GeForce GTX 1650", 0x10de, 0x1f82)});
  std::string buffer(512, 'X');
  const std::string normal = "intel(r) g41 express chipset" + std::string(512 - 28, 'X');
  const std::string failed = "<unknown>" + std::string(512 - 9, 'X');
  Exhaust([&] {
    dxgi.ClearRecord();
    buffer.replace(0, buffer.size(), buffer.size(), 'X');
    bool flag = false;
    const bool result = mirel::ProbeDiscreteGraphics(&buffer[0], &flag);
    // The flag is true on both paths: G41 is a built-in keyword.
    return !result && flag && (buffer == normal || buffer == failed) && dxgi.AllReleased();
  });
}

TEST_F(ExhaustedHeap, UpdateUnsupportVGA) {
  mirel::UnsupportedVgaList& list = mirel::TheUnsupportedVgaList();
  ASSERT_EQ(list.Update(kBuiltinKeywords), mirel::VgaListUpdate::kReplaced);
  const mirel::KeywordList old = list.Snapshot();
  const mirel::KeywordList fresh{u"a keyword longer than a small-string buffer", u"\u00e9t\u00e9", u""};
  const std::string json = R"(["a keyword longer than a small-string buffer","\u00e9t\u00e9",{"k":[1]}])";
  bool first = true;
  Exhaust([&] {
    if (first) {
      first = false;  // the warm-up run replaces the list; start from the old one again
      return list.Update(json.c_str()) == mirel::VgaListUpdate::kReplaced &&
             list.Update(kBuiltinKeywords) == mirel::VgaListUpdate::kReplaced;
    }
    list.Update(json.c_str());
    const bool kept = list.Read([&](const mirel::KeywordList& entries) { return entries == old; });
    const bool replaced = list.Read([&](const mirel::KeywordList& entries) { return entries == fresh; });
    return kept || (replaced && !mirel_test::AllocationFailed());
  });
  EXPECT_EQ(list.Snapshot(), fresh);
  list.Update(kBuiltinKeywords);
}

TEST_F(ExhaustedHeap, CreateAndDestroyMirelPlayer) {
  Exhaust([&] {
    MirelStandinReset(0);
    MirelPlayerWrapper* wrapper = mirel::CreatePlayerWrapper();
    mirel::DestroyPlayerWrapper(wrapper);
    mirel::DestroyPlayerWrapper(nullptr);
    if (wrapper != nullptr) kept_by_sdk_ = 1;
    return wrapper != nullptr || mirel_test::AllocationFailed();
  });
}

// The line feed of a line whose buffer an operand filled to the last byte.
// The first run grows the kept stream's buffer only for the short operand, so the long
// one fills it to its last byte and the line feed would need more memory.
TEST_F(ExhaustedHeap, LogStatement) {
  const std::string longer(3000, 'x');
  const std::string* operand = nullptr;
  const std::string shorter = "short";
  Exhaust([&] {
    const int writes = Sink::Get().writes;
    operand = operand == nullptr ? &shorter : &longer;
    MIREL_LOG(Severity::Error, "exhausted_heap_test.cpp", 1) << "operand " << *operand << mirel::WideText(u" wide \u00e9");
    return Sink::Get().writes == writes + 2;  // standard error and the file
  });
}

}  // namespace
