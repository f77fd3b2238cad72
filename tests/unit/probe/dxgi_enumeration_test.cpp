/*
 * Runs mirel::EnumerateAdapters against a scripted DXGI and compares its report with what the fake
 * recorded: the indices asked for, the references handed out and the releases. A Dxgi object
 * installs itself as the factory hook while it lives, so each test builds and scripts one before
 * the call. The last test checks the ownership rules of mirel::ComPtr with a bare counted
 * interface.
 */
#include "gpu/dxgi_enumeration.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fake_dxgi.h"
#include "gpu/com_ptr.h"

namespace {

using fake_dxgi::AdapterSetup;
using fake_dxgi::Dxgi;
using fake_dxgi::Named;
using mirel::EnumerationOutcome;

// Record indices and GetDesc failures as short texts: "1:Name" and "0:hr".
std::vector<std::string> Records(const mirel::EnumerationReport& r) {
  // The index is part of the text, so an adapter dropped after a failed GetDesc shows as a gap:
  // "1:B" without a "0:A".
  std::vector<std::string> out;
  for (const auto& rec : r.records) {
    out.push_back(std::to_string(rec.index) + ":" + std::string(rec.description.begin(), rec.description.end()));
  }
  return out;
}
std::vector<std::string> Failures(const mirel::EnumerationReport& r) {
  std::vector<std::string> out;
  for (const auto& f : r.descFailures) out.push_back(std::to_string(f.index) + ":" + std::to_string(f.result));
  return out;
}

TEST(DxgiEnumeration, OnlyClassesBelowWin8AskForTheOlderFactory) {
  // Values 0 to 4 ask for IDXGIFactory1 and 5 to 9 for IDXGIFactory2.
  for (std::int32_t v = 0; v <= 9; ++v) {
    SCOPED_TRACE(v);
    const auto version = static_cast<mirel::WindowsVersion>(v);
    const GUID& expected = v < 5 ? mirel::IID_IDXGIFactory1 : mirel::IID_IDXGIFactory2;
    EXPECT_TRUE(mirel::SameGuid(mirel::FactoryInterfaceFor(version), expected));
  }
  // A negative class counts as below 5. An unsigned comparison would see a huge number here and
  // pick the newer factory.
  EXPECT_TRUE(mirel::SameGuid(mirel::FactoryInterfaceFor(static_cast<mirel::WindowsVersion>(-1)), mirel::IID_IDXGIFactory1));
}

TEST(DxgiEnumeration, Reports) {
  struct Case {
    const char* name;
    std::vector<AdapterSetup> adapters;
    // Runs on the built fake before the enumeration; null leaves the default behaviour.
    std::function<void(Dxgi&)> script;
    bool returned;
    EnumerationOutcome outcome;
    std::vector<std::string> records;
    std::vector<std::string> failures;
    // Includes the request that ended the walk, so two adapters normally give 0, 1, 2.
    std::vector<UINT> requests;
    // The result of the last EnumAdapters1 call, or 0 when the factory failed and no adapter was
    // asked for.
    HRESULT endResult;
  };
  const std::string eFailAt0 = "0:" + std::to_string(E_FAIL);
  std::vector<std::string> bounded;
  std::vector<UINT> boundedRequests;
  // The endless fake hands out its two adapters by index modulo 2, so the records run from "0:A",
  // "1:B" up to "63:B".
  for (UINT i = 0; i < 64; ++i) {  // the bound, written out: a changed constant must fail here
    bounded.push_back(std::to_string(i) + (i % 2 ? ":B" : ":A"));
    boundedRequests.push_back(i);
  }
  const Case cases[] = {
      {"two adapters", {Named(u"A"), Named(u"B")}, nullptr, true, EnumerationOutcome::Completed, {"0:A", "1:B"}, {},
       {0, 1, 2}, DXGI_ERROR_NOT_FOUND},
      {"GetDesc fails at 0, the index still advances", {Named(u"A"), Named(u"B")},
       [](Dxgi& d) { d.setup(0).descResult = E_FAIL; }, true, EnumerationOutcome::Completed, {"1:B"}, {eFailAt0},
       {0, 1, 2}, DXGI_ERROR_NOT_FOUND},
      {"another end code", {Named(u"A")}, [](Dxgi& d) { d.endResult = E_FAIL; }, true, EnumerationOutcome::Completed,
       {"0:A"}, {}, {0, 1}, E_FAIL},
      {"S_FALSE ends the walk", {Named(u"A"), Named(u"B")}, [](Dxgi& d) { d.setup(1).enumResult = S_FALSE; }, true,
       EnumerationOutcome::Completed, {"0:A"}, {}, {0, 1}, S_FALSE},
      {"failed request leaving an adapter behind", {Named(u"A")},
       [](Dxgi& d) {
         // The fake hands out a counted adapter together with the failure. The walk has to end
         // without a record and still release that adapter, which the AllReleased check below
         // confirms.
         d.setup(0).enumResult = E_FAIL;
         d.setup(0).deliverOnFailure = true;
       },
       true, EnumerationOutcome::Completed, {}, {}, {0}, E_FAIL},
      {"S_OK without an adapter ends the walk", {Named(u"A"), Named(u"B"), Named(u"C")},
       [](Dxgi& d) { d.setup(1).nullOnSuccess = true; }, true, EnumerationOutcome::Completed, {"0:A"}, {}, {0, 1},
       S_OK},
      {"odd Release counts change nothing", {Named(u"A"), Named(u"B")}, [](Dxgi& d) { d.oddReleaseCounts = true; },
       true, EnumerationOutcome::Completed, {"0:A", "1:B"}, {}, {0, 1, 2}, DXGI_ERROR_NOT_FOUND},
      {"an index that never ends stops at the bound", {Named(u"A"), Named(u"B")}, [](Dxgi& d) { d.endless = true; },
       true, EnumerationOutcome::Completed, bounded, {}, boundedRequests, S_OK},
      {"factory failure", {Named(u"A")}, [](Dxgi& d) { d.createResult = E_FAIL; }, false,
       EnumerationOutcome::FactoryFailed, {}, {}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fake gets its own copy of the adapters, so a script changes nothing in the table.
    Dxgi dxgi(c.adapters);
    // A row with a null script holds an empty std::function, and calling that would throw.
    if (c.script) c.script(dxgi);
    mirel::EnumerationReport report;
    EXPECT_EQ(mirel::EnumerateAdapters(mirel::IID_IDXGIFactory1, report, mirel::EnumerationLog::Off), c.returned);
    EXPECT_EQ(report.outcome, c.outcome);
    EXPECT_TRUE(mirel::SameGuid(report.factoryInterface, mirel::IID_IDXGIFactory1));
    EXPECT_EQ(Records(report), c.records);
    EXPECT_EQ(Failures(report), c.failures);
    EXPECT_EQ(dxgi.enumRequests, c.requests);
    EXPECT_EQ(report.requests, c.requests.size());
    EXPECT_EQ(report.endResult, c.endResult);
    EXPECT_EQ(report.factoryResult, c.returned ? S_OK : E_FAIL);
    // Holds when no reference is outstanding and the Release calls equal the references handed
    // out, for the factory and for each adapter.
    EXPECT_TRUE(dxgi.AllReleased());
    // Stricter than the check above: an adapter has to be released before the next one is
    // requested, not just by the end of the walk.
    EXPECT_EQ(dxgi.liveAdaptersAtRequest, 0);
  }
}

TEST(DxgiEnumeration, SuccessWithoutAFactoryIsAFailedFactory) {
  // S_FALSE is a success code as well. With either code the null pointer decides the outcome, and
  // factoryResult keeps the code as it came.
  for (const HRESULT code : {S_OK, S_FALSE}) {
    SCOPED_TRACE(code);
    Dxgi dxgi({Named(u"A")});
    dxgi.createResult = code;
    dxgi.nullFactory = true;
    mirel::EnumerationReport report;
    EXPECT_FALSE(mirel::EnumerateAdapters(mirel::IID_IDXGIFactory2, report, mirel::EnumerationLog::Off));
    EXPECT_EQ(report.outcome, EnumerationOutcome::FactoryFailed);
    EXPECT_EQ(report.factoryResult, code);
    EXPECT_EQ(report.requests, 0u);
    EXPECT_TRUE(dxgi.AllReleased());
  }
}

TEST(DxgiEnumeration, RecordCarriesIdsAndStopsAtTheFirstNul) {
  // The explicit length of 9 carries the NUL and the tail into the fake's field; without it the
  // string would end at "Card" and the test would prove nothing.
  Dxgi dxgi({Named(std::u16string(u"Card\0tail", 9), 0x1002, 0x73bf)});
  mirel::EnumerationReport report;
  ASSERT_TRUE(mirel::EnumerateAdapters(mirel::IID_IDXGIFactory2, report, mirel::EnumerationLog::Off));
  // An assertion, because the lines below index the first record.
  ASSERT_EQ(report.records.size(), 1u);
  EXPECT_EQ(report.records[0].description, u"Card");
  EXPECT_EQ(report.records[0].vendorId, 0x1002u);
  EXPECT_EQ(report.records[0].deviceId, 0x73bfu);
}

TEST(DxgiEnumeration, ExceptionLeavesThePartialReportAndReleasesEverything) {
  Dxgi dxgi({Named(u"A"), Named(u"B"), Named(u"C")});
  dxgi.setup(1).descResult = E_FAIL;
  // Index 0 succeeds, index 1 fails with a code and index 2 throws, so the report holds one record
  // and one failure when the exception leaves. The third request is counted because EnumAdapters1
  // had already succeeded before GetDesc threw.
  dxgi.setup(2).throwOnDesc = true;
  mirel::EnumerationReport report;
  EXPECT_EQ(report.outcome, EnumerationOutcome::NotRun);
  EXPECT_THROW(mirel::EnumerateAdapters(mirel::IID_IDXGIFactory2, report, mirel::EnumerationLog::Off),
               fake_dxgi::Thrown);
  EXPECT_EQ(report.outcome, EnumerationOutcome::Interrupted);
  EXPECT_EQ(report.requests, 3u);
  EXPECT_EQ(Records(report), std::vector<std::string>{"0:A"});
  EXPECT_EQ(Failures(report), std::vector<std::string>{"1:" + std::to_string(E_FAIL)});
  EXPECT_TRUE(dxgi.AllReleased());
}

// A bare counted interface for the holder.
struct Unknown final : IUnknown {
  // Stands for the one reference a holder adopts. Release only counts and deletes nothing, so the
  // objects can live on the stack.
  int refs = 1;
  int releases = 0;
  ULONG Release() override {
    ++releases;
    return static_cast<ULONG>(--refs);
  }
};

TEST(ComPtr, ReleasesExactlyOnce) {
  struct Case {
    const char* name;
    // The holder lives inside the callback, so its destructor has run before the totals are
    // compared.
    std::function<void(Unknown& a, Unknown& b)> use;
    int releasesA;
    int releasesB;
  };
  const Case cases[] = {
      {"adopted pointer released at scope end", [](Unknown& a, Unknown&) { mirel::ComPtr<Unknown> p(&a); }, 1, 0},
      {"reset releases the old and adopts the new",
       [](Unknown& a, Unknown& b) {
         mirel::ComPtr<Unknown> p(&a);
         p.Reset(&b);
       },
       1, 1},
      {"out-slot releases what it held before the call writes",
       [](Unknown& a, Unknown& b) {
         mirel::ComPtr<Unknown> p(&a);
         Unknown** slot = p.Out();
         // Checked while the holder is still alive: the old pointer must be released and the slot
         // cleared before a callee writes to it. The pointer written next is then owned and
         // released at scope end.
         EXPECT_EQ(a.releases, 1);
         EXPECT_EQ(*slot, nullptr);
         *slot = &b;
       },
       1, 1},
      {"move hands the reference over",
       [](Unknown& a, Unknown&) {
         mirel::ComPtr<Unknown> p(&a);
         mirel::ComPtr<Unknown> q(std::move(p));
         // The source must be empty, or both holders would release the same reference.
         EXPECT_EQ(p.Get(), nullptr);
         EXPECT_EQ(q.Get(), &a);
       },
       1, 0},
      {"move assignment releases the target's pointer",
       [](Unknown& a, Unknown& b) {
         mirel::ComPtr<Unknown> p(&a);
         mirel::ComPtr<Unknown> q(&b);
         q = std::move(p);
         // The target's old pointer goes at the assignment, not at scope end.
         EXPECT_EQ(b.releases, 1);
       },
       1, 1},
      {"detach gives the reference away", [](Unknown& a, Unknown&) { mirel::ComPtr<Unknown>(&a).Detach(); }, 0, 0},
      {"empty holder releases nothing", [](Unknown&, Unknown&) { mirel::ComPtr<Unknown> p; p.Reset(); }, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Unknown a;
    Unknown b;
    c.use(a, b);
    EXPECT_EQ(a.releases, c.releasesA);
    EXPECT_EQ(b.releases, c.releasesB);
  }
}

}  // namespace
