// GetDiscreteGraphicsInfo end to end: the real module, loaded as a host loads
// it, over the stand-in dxgi.dll (whose adapters, failures and call record the
// test sets and reads) or over Wine's own DXGI. Every run happens in a copy of
// this program in a fresh folder (see probe_support.h).
//
//   probe_test scenarios       the adapter, failure and keyword cases
//   probe_test version NAME    under Wine's Windows version NAME (win7, win8, win10)
//   probe_test wine-dxgi       over Wine's DXGI (needs a display)
#include <dxgi1_2.h>
#include <windows.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "dxgi_standin.h"
#include "probe_support.h"
#include "wincheck.h"

namespace {

const char kProgram[] = "probe_test";
const char kLogFile[] = "mirelplayer_wrapper.cpp";
// Scenarios send this list again before their call by default, because an update stays in force
// and one scenario's keywords would otherwise leak into the next.
const char kBuiltinKeywords[] = R"(["g31","g41","q35","express","r5","m430"])";
// These two ids together set the unsupported flag only for the adapter at index 0. The same pair
// at index 1 sets nothing, as the scenarios below show.
const UINT kMsVendor = 0x1414;
const UINT kBasicRender = 0x8C;

using ProbeFn = bool(__cdecl*)(char*, bool*);
using UpdateFn = void(__cdecl*)(const char*);

// The entry points and the dxgi.dll handle of one loaded module. The standin table is filled
// separately through its Load, since under Wine's own DXGI that call is expected to fail.
struct Module {
  ProbeFn probe = nullptr;
  UpdateFn update = nullptr;
  HMODULE dxgi = nullptr;
  DxgiStandinApi standin;
};

// The library is never freed, so the function pointers stay valid until the process ends. A false
// return means at least one check has already been counted as failed.
bool LoadModule(Module& m) {
  HMODULE dll = LoadLibraryW(L"mirelplayer_wrapper.dll");
  if (!CHECK(dll != nullptr)) return false;
  m.probe = wincheck::GetExport<ProbeFn>(dll, "GetDiscreteGraphicsInfo");
  m.update = wincheck::GetExport<UpdateFn>(dll, "UpdateUnsupportVGA");
  // The module imports dxgi.dll: it is loaded with it, from beside this copy.
  m.dxgi = GetModuleHandleW(L"dxgi.dll");
  return CHECK(m.probe != nullptr) && CHECK(m.update != nullptr) && CHECK(m.dxgi != nullptr);
}

struct Line {
  const char* severity;
  int line;
  std::string text;
};

// The number is the one in the log line's parentheses: the module must write
// "mirelplayer_wrapper.cpp(159)" here, and likewise 171, 181 and 189 below.
Line Start() { return {"INFO", 159, "GetDiscreteGraphicsInfo start"}; }
// The log writes an HRESULT as a signed decimal, so E_FAIL, 0x80004005, is expected as
// -2147467259.
Line FactoryError(const char* hr) { return {"ERROR", 171, std::string("CreateDXGIFactory1 error, hr:") + hr}; }
Line DescError(const char* hr) { return {"ERROR", 181, std::string("GetDesc error, hr:") + hr}; }
// The log keeps the adapter's name in its original case; only the copy returned to the caller is
// lower-cased.
Line Name(const std::string& utf8) { return {"INFO", 189, "EnumAdapters name:" + utf8}; }

// The lines one call appended to the log, in shape, stamp and content.
void CheckLog(const std::vector<Line>& want, const std::string& before, const std::string& after, size_t& offset) {
  // Reading moves offset past the bytes returned, so the next call's check starts where this one
  // stopped.
  const std::vector<probe::LogLine> got = probe::ParseLog(probe::ReadLogFrom(offset));
  CHECK(got.size() == want.size());
  // Compares the lines both lists have even when the counts differ, so a missing or extra line
  // still gives useful failures.
  for (size_t i = 0; i < got.size() && i < want.size(); ++i) {
    const probe::LogLine& g = got[i];
    if (!CHECK(g.wellFormed)) {
      std::printf("  line: %s\n", g.raw.c_str());
      continue;
    }
    // The stamps have fixed width and run from year to second, so comparing them as text orders
    // them by time. Both ends are included because a call usually starts and finishes within the
    // same second.
    CHECK(g.stamp >= before && g.stamp <= after);
    CHECK_EQ_STR(g.severity, want[i].severity);
    CHECK_EQ_STR(g.file, kLogFile);
    CHECK(g.line == want[i].line);
    CHECK_EQ_STR(g.text, want[i].text);
  }
  if (got.size() != want.size()) {
    for (const auto& g : got) std::printf("  logged: %s\n", g.raw.c_str());
  }
}

std::vector<UINT> List(const UINT* values, UINT count) {
  return std::vector<UINT>(values, values + (count < DXGI_STANDIN_MAX_RECORDED ? count : DXGI_STANDIN_MAX_RECORDED));
}

// Every reference handed out came back exactly once, and nothing else was touched.
void CheckReleased(const DxgiStandinRecord& r) {
  CHECK(r.objectsLive == 0);
  // Each object starts with one reference and each AddRef adds one: three objects and no AddRef
  // need exactly three Releases.
  CHECK(r.releaseCalls == r.objectsMade + r.addRefCalls);
  // Checked apart from the sum above, because one Release too many on one object could hide a
  // missing one on another.
  CHECK(r.overReleases == 0);
  CHECK(r.callsOnReleased == 0);
  CHECK(r.unexpectedCalls == 0);
}

struct Adapter {
  std::wstring name;
  UINT vendor;
  UINT device;
  // What GetDesc returns for this adapter. A failure code removes its name from the walk and puts
  // an error line in the log; a success code such as S_FALSE still counts as described.
  HRESULT desc = S_OK;
};

// One call of GetDiscreteGraphicsInfo: how DXGI behaves, which arguments are null, and what must
// come back. The table fills it by position and stops where the defaults fit, so a new field
// belongs at the end or the rows shift.
struct Scenario {
  const char* name;
  std::vector<Adapter> adapters;
  bool result;
  bool unsupported;
  std::string reported;  // bytes expected at the front of nameOut; empty: untouched
  std::vector<Line> log;
  // Includes the last request, the one that finds no adapter: a single adapter gives {0, 1} and an
  // empty list gives {0}. It is empty when there is no factory to ask.
  std::vector<UINT> enumIndexes;
  const char* keywords = kBuiltinKeywords;  // null: no update before the call
  HRESULT factoryFailure = S_OK;
  bool leaveFactory = false;
  // UINT_MAX leaves the end of the list to the number of adapters. Any other value makes the
  // request for that index return endResult, even if an adapter stands there.
  UINT endIndex = UINT_MAX;
  HRESULT endResult = S_OK;
  bool nullName = false;
  bool nullFlag = false;
  // Contract breaches of the stand-in: {what, index, value} for DxgiStandinMisbehave.
  std::vector<std::vector<UINT>> misbehave = {};
  bool lastRequestDelivers = false;  // the walk was cut at its bound, not ended by DXGI
};

const Adapter kNvidia = {L"NVIDIA GeForce GTX 1650", 0x10DE, 0x1F82};
const Adapter kIntel = {L"Intel(R) UHD Graphics 630", 0x8086, 0x3E92};
const Adapter kG41 = {L"Intel(R) G41 Express Chipset", 0x8086, 0x2E32};
const char kNvidiaLow[] = "nvidia geforce gtx 1650";
const char kIntelLow[] = "intel(r) uhd graphics 630";
const char kEFail[] = "-2147467259";

// Changes only the bytes A to Z. The bytes of multi-byte UTF-8 characters are 0x80 or above and
// pass through, matching the rule that non-ASCII capitals stay.
std::string LowerAscii(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// The rows encode these rules. The result comes from the first described name alone: it must
// contain amd, radeon, nvidia or geforce. The unsupported flag is set by the software ids at index
// 0, by a first name starting with microsoft, by a keyword found in any name, or by having no name
// at all. A missing factory gives false for both. ChildVersion takes row 0, so that row must stay
// first.
std::vector<Scenario> Scenarios() {
  // 127 characters and a terminator fill the 128 units of the description field. Each one takes
  // three bytes in UTF-8, so 381 bytes are expected in the output.
  const std::wstring longest(127, L'\u4E00');
  std::string longestUtf8;
  for (int i = 0; i < 127; ++i) longestUtf8 += "\xE4\xB8\x80";

  // Follow "enumeration ends with a failure code" as an example: the list holds two adapters but
  // ends at index 1, so the second is never described. Its name contains the keyword g41, yet the
  // flag stays false and only one name is logged.
  std::vector<Scenario> s = {
      // First, so that it runs right after the module was loaded.
      {"built-in keywords right after load",
       {{L"AMD Radeon(TM) R5 Graphics", 0x1002, 0x9874}},
       true,
       true,
       "amd radeon(tm) r5 graphics",
       {Start(), Name("AMD Radeon(TM) R5 Graphics")},
       {0, 1},
       nullptr},
      {"NVIDIA first", {kNvidia}, true, false, kNvidiaLow, {Start(), Name("NVIDIA GeForce GTX 1650")}, {0, 1}},
      {"AMD",
       {{L"AMD Radeon(TM) Graphics", 0x1002, 0x1638}},
       true,
       false,
       "amd radeon(tm) graphics",
       {Start(), Name("AMD Radeon(TM) Graphics")},
       {0, 1}},
      {"Intel then NVIDIA: only the first decides",
       {kIntel, kNvidia},
       false,
       false,
       kIntelLow,
       {Start(), Name("Intel(R) UHD Graphics 630"), Name("NVIDIA GeForce GTX 1650")},
       {0, 1, 2}},
      {"software adapter at 0",
       {{L"Microsoft Basic Render Driver", kMsVendor, kBasicRender}},
       false,
       true,
       "microsoft basic render driver",
       {Start(), Name("Microsoft Basic Render Driver")},
       {0, 1}},
      {"software ids at 0 under a discrete name",
       {{kNvidia.name, kMsVendor, kBasicRender}},
       true,
       true,
       kNvidiaLow,
       {Start(), Name("NVIDIA GeForce GTX 1650")},
       {0, 1}},
      {"software adapter at 1 sets nothing",
       {kIntel, {L"Microsoft Basic Render Driver", kMsVendor, kBasicRender}},
       false,
       false,
       kIntelLow,
       {Start(), Name("Intel(R) UHD Graphics 630"), Name("Microsoft Basic Render Driver")},
       {0, 1, 2}},
      {"microsoft prefix without the software ids",
       {{L"Microsoft Hyper-V Video", kMsVendor, 0x5353}},
       false,
       true,
       "microsoft hyper-v video",
       {Start(), Name("Microsoft Hyper-V Video")},
       {0, 1}},
      {"microsoft later in the name",
       {{L"Remote Display Adapter (Microsoft)", 0, 0}},
       false,
       false,
       "remote display adapter (microsoft)",
       {Start(), Name("Remote Display Adapter (Microsoft)")},
       {0, 1}},
      {"G41 Express",
       {kG41},
       false,
       true,
       "intel(r) g41 express chipset",
       {Start(), Name("Intel(R) G41 Express Chipset")},
       {0, 1}},
      {"no adapters", {}, false, true, "", {Start()}, {0}},
      {"GetDesc fails at 0: index 1 is first, without the id test",
       {{L"Microsoft Basic Render Driver", kMsVendor, kBasicRender, E_FAIL},
        {L"AMD Radeon RX 580", kMsVendor, kBasicRender}},
       true,
       false,
       "amd radeon rx 580",
       {Start(), DescError(kEFail), Name("AMD Radeon RX 580")},
       {0, 1, 2}},
      {"GetDesc fails for the only adapter",
       {{kNvidia.name, kNvidia.vendor, kNvidia.device, E_OUTOFMEMORY}},
       false,
       true,
       "",
       {Start(), DescError("-2147024882")},
       {0, 1}},
      {"GetDesc success code other than S_OK",
       {{kNvidia.name, kNvidia.vendor, kNvidia.device, S_FALSE}},
       true,
       false,
       kNvidiaLow,
       {Start(), Name("NVIDIA GeForce GTX 1650")},
       {0, 1}},
      {"factory fails", {kNvidia}, false, false, "", {Start(), FactoryError(kEFail)}, {}, kBuiltinKeywords, E_FAIL},
      {"factory fails and leaves a pointer",
       {kNvidia},
       false,
       false,
       "",
       {Start(), FactoryError("-2005270524")},
       {},
       kBuiltinKeywords,
       DXGI_ERROR_UNSUPPORTED,
       true},
      {"enumeration ends with a failure code",
       {kNvidia, kG41},
       true,
       false,
       kNvidiaLow,
       {Start(), Name("NVIDIA GeForce GTX 1650")},
       {0, 1},
       kBuiltinKeywords,
       S_OK,
       false,
       1,
       E_FAIL},
      {"enumeration ends with a success code other than S_OK",
       {kNvidia},
       false,
       true,
       "",
       {Start()},
       {0},
       kBuiltinKeywords,
       S_OK,
       false,
       0,
       S_FALSE},
      {"non-ASCII capitals stay",
       {{L"\u0141\u00C4 GeForce \u0411", 0x10DE, 1}},
       true,
       false,
       u8"\u0141\u00C4 geforce \u0411",
       {Start(), Name(u8"\u0141\u00C4 GeForce \u0411")},
       {0, 1}},
      {"malformed UTF-16",
       {{L"Radeon \xD800 Pro\xDC00", 0x1002, 1}},
       true,
       false,
       "radeon \xEF\xBF\xBD pro\xEF\xBF\xBD",
       {Start(), Name("Radeon \xEF\xBF\xBD Pro\xEF\xBF\xBD")},
       {0, 1}},
      {"longest description", {{longest, 1, 1}}, false, false, longestUtf8, {Start(), Name(longestUtf8)}, {0, 1}},
      {"upper-case keywords never match",
       {kNvidia},
       true,
       false,
       kNvidiaLow,
       {Start(), Name("NVIDIA GeForce GTX 1650")},
       {0, 1},
       R"(["NVIDIA","GeForce"])"},
      {"empty keyword matches every name",
       {kNvidia},
       true,
       true,
       kNvidiaLow,
       {Start(), Name("NVIDIA GeForce GTX 1650")},
       {0, 1},
       R"([""])"},
      {"keyword matching only the second name",
       {kIntel, kNvidia},
       false,
       true,
       kIntelLow,
       {Start(), Name("Intel(R) UHD Graphics 630"), Name("NVIDIA GeForce GTX 1650")},
       {0, 1, 2},
       R"(["gtx"])"},
      {"an update replaces the built-in keywords",
       {kG41},
       false,
       false,
       "intel(r) g41 express chipset",
       {Start(), Name("Intel(R) G41 Express Chipset")},
       {0, 1},
       R"(["gtx"])"},
  };

  // Null outputs: what would go through the null pointer is skipped, the rest as usual.
  auto like = [&s](const char* base, const char* name, bool nullName, bool nullFlag) {
    // Returns an altered copy of the named row, so the variants do not depend on the table's
    // storage, which may move when rows are added.
    for (const Scenario& c : s) {
      if (std::strcmp(c.name, base) != 0) continue;
      Scenario n = c;
      n.name = name;
      n.nullName = nullName;
      n.nullFlag = nullFlag;
      return n;
    }
    // Reached when a base row has been renamed. It expects an empty log, while even a call without
    // adapters logs its start line, so the mistake fails visibly under this name.
    return Scenario{"missing base scenario", {}, false, false, "", {}, {}};
  };
  const Scenario nullName = like("NVIDIA first", "null nameOut", true, false);
  const Scenario nullFlag = like("G41 Express", "null unsupportedOut", false, true);
  const Scenario bothNull = like("no adapters", "both null, no adapters", true, true);
  const Scenario nullFactory = like("factory fails", "both null, factory fails", true, true);
  for (const Scenario& n : {nullName, nullFlag, bothNull, nullFactory}) s.push_back(n);

  // A DXGI that breaks its contract (a proxy dxgi.dll, say).
  auto breach = [](const char* name, std::vector<Adapter> adapters, std::vector<std::vector<UINT>> misbehave,
                   bool result, bool unsupported, std::string reported, std::vector<Line> log,
                   std::vector<UINT> enumIndexes) {
    // Fields not listed keep their defaults, so these calls run with the built-in keywords and
    // valid output pointers.
    Scenario n{name, std::move(adapters), result, unsupported, std::move(reported), std::move(log),
               std::move(enumIndexes)};
    n.misbehave = std::move(misbehave);
    return n;
  };
  // A success code with a null adapter ends the walk at that request. No name was collected, so
  // the outcome equals that of an empty list.
  s.push_back(breach("S_OK without an adapter at 0", {kNvidia}, {{DXGI_STANDIN_NULL_ADAPTER, 0, 0}}, false, true, "",
                     {Start()}, {0}));
  // The walk stops at index 1 and never goes on to index 2. The name at index 1 would have set the
  // flag through its g41 keyword, so false shows it was not used.
  s.push_back(breach("S_OK without an adapter at 1", {kIntel, kG41, kNvidia}, {{DXGI_STANDIN_NULL_ADAPTER, 1, 0}},
                     false, false, kIntelLow, {Start(), Name("Intel(R) UHD Graphics 630")}, {0, 1}));
  // A success code with a null factory logs no error line, but otherwise ends like a failed
  // factory: no enumeration, and both values false.
  for (const UINT code : {0u, 1u}) {
    s.push_back(breach(code == 0 ? "S_OK without a factory" : "S_FALSE without a factory", {kNvidia},
                       {{DXGI_STANDIN_NULL_FACTORY, 0, code}}, false, false, "", {Start()}, {}));
  }
  // 15 units of junk, repeated over the whole field with no terminator.
  const wchar_t junk[] = L"\x01\x1B\t\xDC00\xD800\xFFFF GeForce\x7F";
  // One entry for each unit of junk. 0xDC00 before 0xD800 is not a valid pair, so each becomes the
  // replacement character EF BF BD, while 0xFFFF is encodable and gives EF BF BF.
  const char* const junkUtf8[] = {"\x01", "\x1B", "\t", "\xEF\xBF\xBD", "\xEF\xBF\xBD", "\xEF\xBF\xBF", " ", "G",
                                  "e",    "F",    "o",  "r",            "c",            "e",            "\x7F"};
  std::string junkName;
  std::string junkLow;
  // The 128 units are eight full repeats of 15 and then the first eight units again, up to the G.
  // That makes 8 * 21 + 14 = 182 bytes of UTF-8.
  for (int i = 0; i < 128; ++i) {
    const std::string piece = junkUtf8[i % 15];
    junkName += piece;
    junkLow += LowerAscii(piece);
  }
  // The result is true because the junk contains GeForce, which matches once lower-cased.
  s.push_back(breach("description without a terminator, full of junk", {{junk, 0xFFFFFFFF, 0xFFFFFFFF}},
                     {{DXGI_STANDIN_FULL_DESC, 0, 0}}, true, false, junkLow, {Start(), Name(junkName)}, {0, 1}));
  // What Release returns must not steer the module: looping until it gives 0, or stopping early on
  // 0, would break the counts in CheckReleased.
  for (const UINT count : {0u, 7u, 0xFFFFFFFFu}) {
    s.push_back(breach("odd Release counts", {kIntel, kNvidia}, {{DXGI_STANDIN_ODD_RELEASE, 0, count}}, false, false,
                       kIntelLow, {Start(), Name("Intel(R) UHD Graphics 630"), Name("NVIDIA GeForce GTX 1650")},
                       {0, 1, 2}));
  }
  // No end in sight: the module stops after 64 requests and judges the names it has.
  std::vector<Line> bounded = {Start()};
  std::vector<UINT> boundedIndexes;
  std::vector<Adapter> thousands;
  // Builds the expectation both unbounded cases share: the start line and 64 names, alternating
  // between the two adapters, for indexes 0 to 63.
  for (UINT i = 0; i < 64; ++i) {
    bounded.push_back(Name(i % 2 ? "NVIDIA GeForce GTX 1650" : "Intel(R) UHD Graphics 630"));
    boundedIndexes.push_back(i);
  }
  // Alternates in the same order as the two-adapter list of the endless case, so the same expected
  // log fits both.
  for (int i = 0; i < 3000; ++i) thousands.push_back(i % 2 ? kNvidia : kIntel);
  s.push_back(breach("an index that never ends", {kIntel, kNvidia}, {{DXGI_STANDIN_ENDLESS, 0, 0}}, false, false,
                     kIntelLow, bounded, boundedIndexes));
  s.push_back(breach("thousands of adapters", thousands, {}, false, false, kIntelLow, bounded, boundedIndexes));
  // Marks the two rows just added, by position. A row inserted between those calls and these lines
  // would get the mark instead.
  s[s.size() - 2].lastRequestDelivers = true;
  s.back().lastRequestDelivers = true;
  return s;
}

void SetUp(const DxgiStandinApi& dxgi, const Scenario& s) {
  // Must come first: it drops the adapters, failures and call record of the previous scenario,
  // which the calls below then build anew.
  dxgi.Reset();
  for (const Adapter& a : s.adapters) dxgi.AddAdapter(a.name.c_str(), a.vendor, a.device, a.desc);
  // Only failure codes go this way. A success code without a factory is set up through misbehave
  // instead.
  if (FAILED(s.factoryFailure)) dxgi.FailFactory(s.factoryFailure, s.leaveFactory);
  if (s.endIndex != UINT_MAX) dxgi.EndEnumeration(s.endIndex, s.endResult);
  // Each entry must hold exactly the three values what, index and value, since they are read
  // without a length check.
  for (const std::vector<UINT>& m : s.misbehave) dxgi.Misbehave(m[0], m[1], m[2]);
}

// Runs one scenario; returns the interface id the module asked for.
GUID RunScenario(const Module& m, const Scenario& s, size_t& logOffset) {
  probe::ScopedCase trace(s.name);
  SetUp(m.standin, s);
  // Has to come before the probe, which judges names by the keywords in force. With null, the
  // module keeps the list it already has.
  if (s.keywords) m.update(s.keywords);

  char name[600];
  // The filler makes stray writes visible. The buffer is larger than the longest expected name,
  // 381 bytes, so the bytes behind it can be checked as well.
  std::memset(name, 'X', sizeof name);
  bool flag = !s.unsupported;  // so that a missing write shows
  const std::string before = probe::LocalStamp();
  const bool result = m.probe(s.nullName ? nullptr : name, s.nullFlag ? nullptr : &flag);
  const std::string after = probe::LocalStamp();

  CHECK(result == s.result);
  if (!s.nullFlag) CHECK(flag == s.unsupported);
  if (!s.nullName) {
    CHECK_EQ_STR(std::string(name, s.reported.size()), s.reported);
    // The bytes right after the name must still be filler, so the module writes no terminator.
    // Callers have to zero the buffer beforehand, as ChildWineDxgi does.
    CHECK(std::string(name + s.reported.size(), sizeof name - s.reported.size()) ==
          std::string(sizeof name - s.reported.size(), 'X'));
  }
  CheckLog(s.log, before, after, logOffset);

  const DxgiStandinRecord r = m.standin.Record();
  CHECK(r.factoryCalls == 1);
  // The total is compared as well as the list below, because List cuts what it returns at the
  // recording limit.
  CHECK(r.enumCalls == s.enumIndexes.size());
  CHECK(List(r.enumIndexes, r.enumCalls) == s.enumIndexes);
  // Each delivered adapter (every request but the last, unless the walk was cut) is described once.
  std::vector<UINT> described(s.enumIndexes);
  // For {0, 1} this leaves {0}: index 1 was requested but gave no adapter. The list is empty when
  // the factory failed, and pop_back must not be called then. In a cut walk the last of the 64
  // requests did deliver, so it stays.
  if (!described.empty() && !s.lastRequestDelivers) described.pop_back();
  CHECK(List(r.descIndexes, r.descCalls) == described);
  CheckReleased(r);
  return r.factoryIid;
}

int ChildScenarios() {
  Module m;
  if (!LoadModule(m) || !CHECK(m.standin.Load(m.dxgi))) return wincheck::Finish(kProgram);
  // The folder is fresh, so the log starts empty and one offset is carried through the whole run.
  size_t logOffset = 0;
  const std::vector<Scenario> scenarios = Scenarios();
  std::vector<GUID> iids;
  // Runs in table order, because the first row needs the keywords as they were at load, before any
  // update.
  for (const Scenario& s : scenarios) iids.push_back(RunScenario(m, s, logOffset));
  // One version class per process: every call asks for the same interface, one of the two.
  for (const GUID& iid : iids) {
    CHECK(IsEqualGUID(iid, iids[0]));
    CHECK(IsEqualGUID(iid, __uuidof(IDXGIFactory1)) || IsEqualGUID(iid, __uuidof(IDXGIFactory2)));
  }
  return wincheck::Finish(kProgram);
}

struct VersionCase {
  const char* setting;
  DWORD major;
  DWORD minor;
  const GUID* iid;
};

// The table below stores addresses of these two, so they must live as long as it does. The
// expected switch is at version 6.2: 6.1 asks for IDXGIFactory1, later versions for IDXGIFactory2.
const GUID kFactory1 = __uuidof(IDXGIFactory1);
const GUID kFactory2 = __uuidof(IDXGIFactory2);
const VersionCase kVersions[] = {
    {"win7", 6, 1, &kFactory1},
    {"win8", 6, 2, &kFactory2},
    {"win10", 10, 0, &kFactory2},  // with a manifest that names Windows 10, else 6.2 is reported
};

int ChildVersion(const char* setting) {
  const VersionCase* v = nullptr;
  for (const VersionCase& c : kVersions) {
    if (std::strcmp(c.setting, setting) == 0) v = &c;
  }
  // An unknown setting stops here, before v is read.
  if (!CHECK(v != nullptr)) return wincheck::Finish(kProgram);
  probe::ScopedCase trace(setting);

  // Confirms that this process really sees the intended version. Otherwise a setting that had no
  // effect would look like the module choosing the wrong interface.
  OSVERSIONINFOEXW info = {};
  info.dwOSVersionInfoSize = sizeof info;
  GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info));
  CHECK(info.dwMajorVersion == v->major);
  CHECK(info.dwMinorVersion == v->minor);

  Module m;
  if (!LoadModule(m) || !CHECK(m.standin.Load(m.dxgi))) return wincheck::Finish(kProgram);
  size_t logOffset = 0;
  // Copied out, because the vector it comes from is gone at the end of this statement. This row
  // sends no keywords, so it suits a module that was just loaded.
  const Scenario s = Scenarios()[0];
  // The second call must ask for the same interface as the first, and logs its own lines from the
  // advanced offset on.
  for (int call = 0; call < 2; ++call) CHECK(IsEqualGUID(RunScenario(m, s, logOffset), *v->iid));
  return wincheck::Finish(kProgram);
}

std::string Utf8(const wchar_t* w) {
  char buf[512] = {};
  // The length -1 converts up to the terminator. A description has at most 128 units of up to
  // three bytes each, 384 in total, so it fits the buffer.
  WideCharToMultiByte(CP_UTF8, 0, w, -1, buf, sizeof buf - 1, nullptr, nullptr);
  return buf;
}

// Over Wine's DXGI: the adapters the platform lists are the ones the module logs,
// and the first one's name comes back lower-cased.
int ChildWineDxgi() {
  Module m;
  if (!LoadModule(m)) return wincheck::Finish(kProgram);
  CHECK(!m.standin.Load(m.dxgi));  // Wine's own, not ours

  using CreateFactoryFn = HRESULT(WINAPI*)(REFIID, void**);
  auto create = wincheck::GetExport<CreateFactoryFn>(m.dxgi, "CreateDXGIFactory1");
  std::vector<std::string> platform;
  IDXGIFactory1* factory = nullptr;
  if (CHECK(create != nullptr) &&
      CHECK(SUCCEEDED(create(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(&factory))))) {
    IDXGIAdapter1* adapter = nullptr;
    // Any result other than S_OK ends the list, as it does for the module. Each adapter is
    // released before the pointer is reused for the next.
    for (UINT i = 0; factory->EnumAdapters1(i, &adapter) == S_OK; ++i) {
      DXGI_ADAPTER_DESC desc = {};
      if (SUCCEEDED(adapter->GetDesc(&desc))) platform.push_back(Utf8(desc.Description));
      adapter->Release();
    }
    factory->Release();
  }
  // Without an adapter there is nothing to compare, and platform[0] below would be out of range.
  if (!CHECK(!platform.empty())) return wincheck::Finish(kProgram);

  // 500 bytes for the name and one more that stays zero. The module writes no terminator, so
  // reading the name as a string relies on this zeroing.
  char name[501] = {};
  bool flag = true;
  size_t logOffset = 0;
  const bool result = m.probe(name, &flag);
  const std::string reported(name);
  std::printf("platform adapter 0: \"%s\"; reported \"%s\", result %d, unsupported %d\n", platform[0].c_str(),
              reported.c_str(), result, flag);

  std::vector<Line> want = {Start()};
  for (const std::string& p : platform) want.push_back(Name(p));
  const std::string stamp = probe::LocalStamp();
  // "0000" sorts before any real stamp, so only the upper bound, taken after the call, has an
  // effect here.
  CheckLog(want, "0000", stamp, logOffset);
  CHECK(!reported.empty());
  CHECK_EQ_STR(reported, LowerAscii(platform[0]));
  // Works out the expected result from the same four words, looked up in the lower-cased first
  // name. The flag is printed but not checked, because it depends on the adapters of the machine.
  const bool discrete = reported.find("amd") != std::string::npos || reported.find("radeon") != std::string::npos ||
                        reported.find("nvidia") != std::string::npos ||
                        reported.find("geforce") != std::string::npos;
  CHECK(result == discrete);
  return wincheck::Finish(kProgram);
}

// RunInFreshFolder writes this beside the copy, under the program's name with .manifest added,
// before starting it, since a manifest is applied when the process is created.
const char kWin10Manifest[] = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <compatibility xmlns="urn:schemas-microsoft-com:compatibility.v1">
    <application>
      <supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>
    </application>
  </compatibility>
</assembly>
)";

}  // namespace

// The program plays two parts. Started by hand or by a test runner, it copies itself to a fresh
// folder and starts the copy with --child; the copy then runs the checks, and its exit code
// becomes the parent's.
int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "scenarios";
  // Tested before anything else, or the copy would launch yet another copy instead of running the
  // checks.
  if (mode == "--child") {
    const std::string what = argc > 2 ? argv[2] : "";
    if (what == "scenarios") return ChildScenarios();
    if (what == "version" && argc > 3) return ChildVersion(argv[3]);
    if (what == "wine-dxgi") return ChildWineDxgi();
    std::printf("unknown child mode\n");
    // Also reached by "version" without a NAME: the child then gets too few arguments for
    // ChildVersion and the run ends with status 2.
    return 2;
  }
  probe::RunOptions options;
  std::wstring args = probe::Widen(mode);
  std::wstring tag = args;
  // With no dxgi.dll beside the copy, the loader falls back to the one Wine provides.
  if (mode == "wine-dxgi") options.withStandin = false;
  if (mode == "version") {
    const std::string setting = argc > 2 ? argv[2] : "";
    args += L" " + probe::Widen(setting);
    // The setting becomes part of the folder's name, for example version-win7 followed by the
    // process id, so a kept folder shows which version failed.
    tag += L"-" + probe::Widen(setting);
    if (setting == "win10") options.manifest = kWin10Manifest;
  }
  return probe::RunInFreshFolder(tag, args, options);
}
