/*
 * Runs the graphics probe against a scripted DXGI fake and checks its return value, the flag, the
 * name it writes, the log lines and the release of references. A table of scenarios gives the
 * adapters, an optional script that makes the fake misbehave, and the expected outcome; the fake
 * has to be set up before the probe is called. LogCapture turns the process log into a string
 * while it exists. Further tests cover the factory interface per Windows version, repeated calls,
 * null outputs and a failing allocation.
 */
#include "gpu/graphics_probe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "alloc_fail.h"
#include "diagnostics/log_facility.h"
#include "log_platform_switch.h"
#include "system_log_platform.h"
#include "fake_dxgi.h"
#include "gpu/dxgi_enumeration.h"
#include "gpu/dxgi_platform.h"
#include "gpu/windows_version.h"
#include "windows_version_standin.h"

namespace {

using fake_dxgi::AdapterSetup;
using fake_dxgi::Dxgi;
using fake_dxgi::Named;

// The probe is handed no length, so this has to exceed the longest name tested: 128 units of three
// bytes make 384, which leaves 128 bytes of filler to show a write past the name.
constexpr std::size_t kBuffer = 512;

struct Outputs {
  bool result = false;
  bool flag = false;
  std::string buffer;  // the whole buffer, 'X' beforehand
};

// The caller picks the flag's starting value, since a flag that already holds the expected value
// would not show whether the probe wrote it.
Outputs Probe(bool flagBefore) {
  Outputs out;
  out.buffer.assign(kBuffer, 'X');
  out.flag = flagBefore;
  out.result = mirel::ProbeDiscreteGraphics(&out.buffer[0], &out.flag);
  return out;
}

// The buffer after a probe that wrote `name` (or nothing, for nullopt).
std::string Expected(const std::optional<std::string>& name) {
  // Just the name's own bytes are replaced, so the byte after it has to stay 'X'. A terminator, or
  // the tail of a longer name written earlier, would fail the comparison of the whole buffer.
  std::string buffer(kBuffer, 'X');
  if (name) buffer.replace(0, name->size(), *name);
  return buffer;
}

AdapterSetup Software() { return Named(u"Microsoft Basic Render Driver", 0x1414, 0x8C); }
AdapterSetup Nvidia() { return Named(u"NVIDIA GeForce GTX 1650", 0x10de, 0x1f82); }
AdapterSetup Intel() { return Named(u"Intel(R) UHD Graphics 630"); }

// Collects the lines the log facility would write, as "SEVERITY line text".
class LogCapture {
 public:
  LogCapture() : platform_(mirel::kSystemLogPlatform) {
    // The sink is static and outlives a capture, so text from an earlier one is dropped here.
    Sink().clear();
    // The lambdas capture nothing and reach the text through the static Sink(). The handle is just
    // its address, and write_file ignores it.
    platform_.open_append = [](const char16_t*) -> mirel::LogHandle { return &Sink(); };
    platform_.ends_mid_line = [](const char16_t*) { return false; };
    platform_.write_file = [](mirel::LogHandle, const char* bytes, std::size_t count) -> std::size_t {
      // Growing the string may throw; the exception becomes a count of 0, meaning nothing was
      // written, and does not leave the callback.
      try {
        Sink().append(bytes, count);
        return count;
      } catch (...) {
        return 0;
      }
    };
    platform_.write_stderr = [](const char*, std::size_t) {};
    mirel::SetProcessLogForTest(&log_);
  }
  // This body runs before the members are destroyed, so the process log lets go of log_ while log_
  // is still alive.
  ~LogCapture() { mirel::SetProcessLogForTest(nullptr); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  void Clear() { Sink().clear(); }

  // Cuts the sink at line feeds and reduces each line to the parts a test can predict. A line
  // ending in ":INFO:mirelplayer_wrapper.cpp(159)] text" becomes "INFO 159 text"; whatever stands
  // before the severity is dropped.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    const std::string& all = Sink();
    const std::string site = ":mirelplayer_wrapper.cpp(";
    for (std::size_t start = 0; start < all.size();) {
      std::size_t end = all.find('\n', start);
      if (end == std::string::npos) end = all.size();
      const std::string line = all.substr(start, end - start);
      start = end + 1;
      const std::size_t at = line.find(site);
      const std::size_t close = line.find(")] ");
      // Searching backwards from just before the site's own colon finds the colon in front of the
      // severity. Without a site the search is confined to position 0, and the check below rejects
      // the line anyway.
      const std::size_t severity = line.rfind(':', at == std::string::npos ? 0 : at - 1);
      if (at == std::string::npos || close == std::string::npos || severity == std::string::npos) {
        // Kept instead of dropped, so that an unexpected line breaks the comparison and shows its
        // text.
        lines.push_back("unparsed: " + line);
        continue;
      }
      lines.push_back(line.substr(severity + 1, at - severity - 1) + " " +
                      line.substr(at + site.size(), close - at - site.size()) + " " + line.substr(close + 3));
    }
    return lines;
  }

 private:
  static std::string& Sink() {
    static std::string sink;
    return sink;
  }
  // Declared before log_, because members are initialised in this order and log_ is built from
  // platform_.
  mirel::LogPlatform platform_;
  mirel::LogFacility log_{platform_};
};

struct Scenario {
  const char* name;
  std::vector<AdapterSetup> adapters;
  std::function<void(Dxgi&)> script;
  bool result;
  bool flag;
  std::optional<std::string> reported;  // nullopt: buffer untouched
  std::vector<std::string> log;         // after the start line
};

const std::string kUnknown = "<unknown>";
const std::string kStart = "INFO 159 GetDiscreteGraphicsInfo start";
// E_FAIL is 0x80004005, which reads -2147467259 as a signed 32-bit decimal.
const std::string kFactoryError = "ERROR 171 CreateDXGIFactory1 error, hr:-2147467259";
const std::string kDescError = "ERROR 181 GetDesc error, hr:-2147467259";
const std::string kEnumError = "ERROR 200 EnumAdapters error";
std::string NameLine(const std::string& name) { return "INFO 189 EnumAdapters name:" + name; }

// Taken together the rows give the rules: the first adapter whose description can be read supplies
// the reported name, and later ones are merely logged; a failing GetDesc skips its adapter; an
// exception discards the names found so far and reports <unknown> with the flag true.
std::vector<Scenario> Scenarios() {
  // The widest name the field holds: 128 units of three bytes each, no terminator.
  std::u16string wide128(128, u'\u4E2D');
  std::string utf8_384;
  for (int i = 0; i < 128; ++i) utf8_384 += "\xE4\xB8\xAD";
  const std::string nvidia = "NVIDIA GeForce GTX 1650";
  const std::string intel = "Intel(R) UHD Graphics 630";
  // A DXGI that never runs out: the walk stops at its bound, and the names seen decide.
  std::vector<std::string> boundedNames;
  // Even indexes are Intel and odd ones NVIDIA, so a walk bounded at 64 adapters logs 32 of each,
  // Intel first.
  for (std::uint32_t i = 0; i < 64; ++i) boundedNames.push_back(NameLine(i % 2 ? nvidia : intel));
  std::vector<AdapterSetup> thousands;
  for (int i = 0; i < 3000; ++i) thousands.push_back(i % 2 ? Nvidia() : Intel());
  // Junk a proxy may leave in a field that claims success: controls, lone and reversed surrogates, noncharacters.
  const std::u16string junk = std::u16string(u"\x01\r\t\xDC00\xD800\xFFFF\xFFFEGeForce\x7F", 16);
  // Two outcomes without a name differ in the flag: it becomes true when the walk finds no
  // adapter, but false when there is no factory to walk. In the junk row DC00 before D800 is no
  // pair and becomes two U+FFFD, while U+FFFF and U+FFFE pass through, and the result is still
  // true.
  return {
      {"nvidia first", {Nvidia()}, nullptr, true, false, "nvidia geforce gtx 1650", {NameLine(nvidia)}},
      {"intel then nvidia", {Intel(), Nvidia()}, nullptr, false, false, "intel(r) uhd graphics 630",
       {NameLine(intel), NameLine(nvidia)}},
      {"software adapter at 0", {Software()}, nullptr, false, true, "microsoft basic render driver",
       {NameLine("Microsoft Basic Render Driver")}},
      {"g41 express", {Named(u"Intel(R) G41 Express Chipset")}, nullptr, false, true,
       "intel(r) g41 express chipset", {NameLine("Intel(R) G41 Express Chipset")}},
      {"no adapters", {}, nullptr, false, true, std::nullopt, {}},
      {"factory failure", {Nvidia()}, [](Dxgi& d) { d.createResult = E_FAIL; }, false, false, std::nullopt,
       {kFactoryError}},
      {"factory failure leaving a pointer behind", {Nvidia()},
       [](Dxgi& d) {
         d.createResult = E_FAIL;
         // The expectation equals that of the plain failure: the HRESULT decides, and a pointer
         // left in the output must not start a walk.
         d.leaveFactoryOnFailure = true;
       },
       false, false, std::nullopt, {kFactoryError}},
      {"factory success code other than S_OK", {Nvidia()}, [](Dxgi& d) { d.createResult = S_FALSE; }, true, false,
       "nvidia geforce gtx 1650", {NameLine(nvidia)}},
      {"GetDesc fails at 0: index 1 is the first name, not the software adapter",
       {Nvidia(), Named(u"Basic Render", 0x1414, 0x8C)}, [](Dxgi& d) { d.setup(0).descResult = E_FAIL; }, false,
       false, "basic render", {kDescError, NameLine("Basic Render")}},
      {"GetDesc fails everywhere", {Nvidia()}, [](Dxgi& d) { d.setup(0).descResult = E_FAIL; }, false, true,
       std::nullopt, {kDescError}},
      {"GetDesc success code other than S_OK", {Nvidia()}, [](Dxgi& d) { d.setup(0).descResult = S_FALSE; }, true,
       false, "nvidia geforce gtx 1650", {NameLine(nvidia)}},
      {"enumeration ends with E_FAIL", {Nvidia()}, [](Dxgi& d) { d.endResult = E_FAIL; }, true, false,
       "nvidia geforce gtx 1650", {NameLine(nvidia)}},
      {"enumeration ends with S_FALSE and an adapter", {Nvidia(), Intel()},
       [](Dxgi& d) {
         d.setup(0).enumResult = S_FALSE;
         // S_FALSE ends the walk here even with an adapter delivered, whereas S_FALSE from
         // CreateDXGIFactory1 or GetDesc counts as success. No name is logged, and the flag
         // becomes true as with no adapters.
         d.setup(0).deliverOnFailure = true;
       },
       false, true, std::nullopt, {}},
      {"non-ASCII capitals", {Named(u"\u00C4MD GPU")}, nullptr, false, false, "\xC3\x84md gpu",
       {NameLine("\xC3\x84MD GPU")}},
      {"lone surrogate", {Named(u"GPU \xD800")}, nullptr, false, false, "gpu \xEF\xBF\xBD",
       {NameLine("GPU \xEF\xBF\xBD")}},
      {"a full field of three-byte units comes out whole", {Named(wide128)}, nullptr, false, false, utf8_384,
       {NameLine(utf8_384)}},
      {"description field without a terminator", {Named(std::u16string(200, u'Q'))}, nullptr, false, false,
       std::string(128, 'q'), {NameLine(std::string(128, 'Q'))}},
      {"S_OK without an adapter at 0 ends the walk", {Nvidia()}, [](Dxgi& d) { d.setup(0).nullOnSuccess = true; },
       false, true, std::nullopt, {}},
      {"S_OK without an adapter at 1 ends the walk", {Intel(), Named(u"Card with r5"), Nvidia()},
       [](Dxgi& d) { d.setup(1).nullOnSuccess = true; }, false, false, "intel(r) uhd graphics 630", {NameLine(intel)}},
      {"success without a factory", {Nvidia()}, [](Dxgi& d) { d.nullFactory = true; }, false, false, std::nullopt,
       {}},
      {"success code other than S_OK without a factory", {Nvidia()},
       [](Dxgi& d) {
         d.createResult = S_FALSE;
         // A success code with a null pointer gives no error line, no name and a false flag, so
         // the probe has to test the pointer as well as the code.
         d.nullFactory = true;
       },
       false, false, std::nullopt, {}},
      {"junk description with a success code", {Named(junk, 0xFFFFFFFF, 0xFFFFFFFF)}, nullptr, true, false,
       "\x01\r\t\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBF\xEF\xBF\xBEgeforce\x7F",
       {NameLine("\x01\r\t\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBF\xEF\xBF\xBEGeForce\x7F")}},
      {"odd Release counts", {Intel(), Nvidia()}, [](Dxgi& d) { d.oddReleaseCounts = true; }, false, false,
       "intel(r) uhd graphics 630", {NameLine(intel), NameLine(nvidia)}},
      {"an index that never ends", {Intel(), Nvidia()}, [](Dxgi& d) { d.endless = true; }, false, false,
       "intel(r) uhd graphics 630", boundedNames},
      {"thousands of adapters", thousands, nullptr, false, false, "intel(r) uhd graphics 630", boundedNames},
      {"throw in CreateDXGIFactory1", {Nvidia()}, [](Dxgi& d) { d.throwOnCreate = true; }, false, true, kUnknown,
       {kEnumError}},
      {"throw in CreateDXGIFactory1 after writing the pointer", {Nvidia()},
       [](Dxgi& d) {
         d.throwOnCreate = true;
         d.leaveFactoryOnFailure = true;
       },
       false, true, kUnknown, {kEnumError}},
      {"throw in EnumAdapters1 at 0", {Nvidia()}, [](Dxgi& d) { d.setup(0).throwOnEnum = true; }, false, true,
       kUnknown, {kEnumError}},
      {"throw in EnumAdapters1 at 1", {Nvidia(), Intel()}, [](Dxgi& d) { d.setup(1).throwOnEnum = true; }, false,
       true, kUnknown, {NameLine(nvidia), kEnumError}},
      {"throw in GetDesc at 0", {Nvidia()}, [](Dxgi& d) { d.setup(0).throwOnDesc = true; }, false, true, kUnknown,
       {kEnumError}},
      {"throw in GetDesc at 1", {Nvidia(), Intel()}, [](Dxgi& d) { d.setup(1).throwOnDesc = true; }, false, true,
       kUnknown, {NameLine(nvidia), kEnumError}},
  };
}

// Runs each row with the flag false and then true beforehand, so an outcome that depended on the
// old value would fail in one of the two runs.
TEST(GraphicsProbe, Scenarios) {
  LogCapture log;
  for (const Scenario& s : Scenarios()) {
    for (const bool flagBefore : {false, true}) {
      SCOPED_TRACE(std::string(s.name) + (flagBefore ? ", flag true before" : ", flag false before"));
      Dxgi dxgi(s.adapters);
      if (s.script) s.script(dxgi);
      log.Clear();
      const Outputs out = Probe(flagBefore);
      EXPECT_EQ(out.result, s.result);
      EXPECT_EQ(out.flag, s.flag);
      EXPECT_EQ(out.buffer, Expected(s.reported));
      // Holds for the rows that throw and for odd Release counts too: references have to be given
      // back on those paths as well.
      EXPECT_TRUE(dxgi.AllReleased()) << "factory refs " << dxgi.factory.count.refs << ", released "
                                      << dxgi.factory.count.released;
      EXPECT_EQ(dxgi.liveAdaptersAtRequest, 0) << "an adapter was still held at the next request";
      // One factory request per probe, even where creation fails or throws, so there is no second
      // try with another interface.
      EXPECT_EQ(dxgi.interfacesAsked.size(), 1u);
      std::vector<std::string> lines{kStart};
      lines.insert(lines.end(), s.log.begin(), s.log.end());
      EXPECT_EQ(log.Lines(), lines);
    }
  }
}

// The factory interface follows the Windows version the process reads.
TEST(GraphicsProbe, AsksForTheFactoryOfTheRunningWindows) {
  struct Case {
    const char* name;
    mirel::VersionNumbers numbers;
    const GUID* expected;
  };
  // The expected interface changes from IDXGIFactory1 to IDXGIFactory2 between versions 6.1 and
  // 6.2. A failed read, shown as 0.0.0, falls on the older side.
  const Case cases[] = {
      {"current Windows 10", kStandinWindows10, &mirel::IID_IDXGIFactory2},
      {"Windows 7", {6, 1, 7601}, &mirel::IID_IDXGIFactory1},
      {"Windows 8", {6, 2, 9200}, &mirel::IID_IDXGIFactory2},
      {"failed version read", {0, 0, 0}, &mirel::IID_IDXGIFactory1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetStandinVersionNumbers(c.numbers);
    // Comes after the new numbers are set, so that the probe reads them instead of version
    // information held from before.
    mirel::ReleaseSystemVersionInfo();
    Dxgi dxgi({Nvidia()});
    Probe(false);
    ASSERT_EQ(dxgi.interfacesAsked.size(), 1u);
    EXPECT_TRUE(mirel::SameGuid(dxgi.interfacesAsked[0], *c.expected));
    EXPECT_TRUE(dxgi.AllReleased());
  }
  SetStandinVersionNumbers(kStandinWindows10);
  mirel::ReleaseSystemVersionInfo();
}

TEST(GraphicsProbe, RepeatedCallsAgree) {
  // One fake serves both calls, so the second would show a reference the first left held. Two
  // recorded requests prove that the second call asked DXGI again instead of repeating a kept
  // answer.
  Dxgi dxgi({Intel(), Nvidia()});
  const Outputs first = Probe(false);
  const Outputs second = Probe(false);
  EXPECT_EQ(first.result, second.result);
  EXPECT_EQ(first.flag, second.flag);
  EXPECT_EQ(first.buffer, second.buffer);
  EXPECT_EQ(dxgi.interfacesAsked.size(), 2u);
  EXPECT_TRUE(dxgi.AllReleased());
}

TEST(GraphicsProbe, NullOutputsAreSkipped) {
  const Scenario cases[] = {
      {"discrete adapter", {Nvidia()}, nullptr, true, false, "nvidia geforce gtx 1650", {}},
      {"software adapter", {Software()}, nullptr, false, true, "microsoft basic render driver", {}},
      {"factory failure", {}, [](Dxgi& d) { d.createResult = E_FAIL; }, false, false, std::nullopt, {}},
      {"exception", {Nvidia()}, [](Dxgi& d) { d.setup(0).throwOnDesc = true; }, false, true, kUnknown, {}},
  };
  for (const Scenario& c : cases) {
    SCOPED_TRACE(c.name);
    Dxgi dxgi(c.adapters);
    if (c.script) c.script(dxgi);
    {
      SCOPED_TRACE("null name buffer");
      // Starts as the opposite of the expected value, so a probe that left the flag alone would
      // fail.
      bool flag = !c.flag;
      EXPECT_EQ(mirel::ProbeDiscreteGraphics(nullptr, &flag), c.result);
      EXPECT_EQ(flag, c.flag);
    }
    {
      SCOPED_TRACE("null flag");
      std::string buffer(kBuffer, 'X');
      EXPECT_EQ(mirel::ProbeDiscreteGraphics(&buffer[0], nullptr), c.result);
      EXPECT_EQ(buffer, Expected(c.reported));
    }
    {
      SCOPED_TRACE("both null");
      EXPECT_EQ(mirel::ProbeDiscreteGraphics(nullptr, nullptr), c.result);
    }
    EXPECT_TRUE(dxgi.AllReleased());
  }
}

// Fails the nth allocation of a probe for n = 1, 2 and so on, until a run ends without reaching
// the nth. With one allocation per probe, n = 1 fails it and n = 2 finds nothing left to fail, so
// the loop stops with n at 2.
TEST(GraphicsProbe, AllocationFailureAtEveryStepOfATwoAdapterProbe) {
  Dxgi dxgi({Intel(), Nvidia()});
  const Outputs normal = Probe(false);  // also makes the process-wide state that stays
  ASSERT_EQ(normal.buffer, Expected("intel(r) uhd graphics 630"));
  ASSERT_FALSE(normal.flag);
  const Outputs failed{false, true, Expected(kUnknown)};

  // Everything the checks need is made before arming, so only the probe's own
  // allocations are counted.
  std::size_t failures = 0;
  std::size_t n = 1;
  for (;; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
    dxgi.ClearRecord();
    std::string buffer(kBuffer, 'X');
    bool flag = true;
    const long liveBefore = mirel_test::LiveAllocations();
    mirel_test::FailNthAllocation(n);
    const bool result = mirel::ProbeDiscreteGraphics(&buffer[0], &flag);
    // Asked before disarming, and disarmed before the expectations, since gtest may allocate when
    // it records a failure.
    const bool fired = mirel_test::AllocationFailed();
    mirel_test::FailNthAllocation(0);
    EXPECT_EQ(mirel_test::LiveAllocations(), liveBefore) << "leaked";
    EXPECT_TRUE(dxgi.AllReleased());
    // Either the failure was absorbed where that is harmless (inside a log line),
    // or the call reports it like a failed enumeration; nothing in between.
    const bool isNormal = result == normal.result && flag == normal.flag && buffer == normal.buffer;
    const bool isFailed = result == failed.result && flag == failed.flag && buffer == failed.buffer;
    EXPECT_TRUE(isNormal || isFailed) << "result " << result << ", flag " << flag << ", name "
                                      << buffer.substr(0, 32);
    // The nth allocation was not reached, so a larger n would change nothing, and this last run
    // has to look like the normal one.
    if (!fired) {
      EXPECT_TRUE(isNormal);
      break;
    }
    if (isFailed) ++failures;
  }
  // The records' one block: names live in the records and convert on the stack.
  EXPECT_EQ(n, 2u) << "the probe should allocate once, for its records";
  // Without this, a probe that gave the normal outcome even when its records could not be
  // allocated would pass.
  EXPECT_GT(failures, 0u);
}

}  // namespace
