#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "alloc_fail.h"
#include "gpu/unsupported_vga_list.h"
#include "gpu/vga_list_json.h"

namespace {

using mirel::KeywordList;
using mirel::UnsupportedVgaList;
using mirel::VgaListUpdate;

struct UpdateRun {
  bool failed;
  bool kept;
  long leaked;
  VgaListUpdate outcome;
};

TEST(UnsupportedVgaListAllocationFailure, EachFailingAllocationKeepsTheOldListAndLeaksNothing) {
  struct Case {
    const char* name;
    std::string json;
    std::size_t entries;
  };
  // Past the small-string buffer, non-ASCII for the decoding path, a nesting deep
  // enough to grow the parser's stack, and a string bigger than a pool chunk.
  const Case cases[] = {
      {"mixed elements",
       R"(["short","a keyword longer than any small-string buffer",1,{"k":[1,2]},"\u00e9t\u00e9","\ud83d\ude00",""])",
       7},
      {"deep element and a long string",
       "[" + std::string(300, '[') + std::string(300, ']') + ",\"" + std::string(70000, 'k') + "\"]", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnsupportedVgaList list;
    ASSERT_EQ(list.Update(R"(["old","entries"])"), VgaListUpdate::kReplaced);
    const KeywordList old = list.Snapshot();

    std::vector<UpdateRun> runs;
    runs.reserve(100000);  // nothing in the body may allocate but the update
    const std::size_t failing = mirel_test::ForEachAllocationFailure([&](std::size_t) {
      const long live = mirel_test::LiveAllocations();
      const VgaListUpdate outcome = list.Update(c.json.c_str());
      const bool failed = mirel_test::AllocationFailed();
      const bool kept = list.Read([&](const KeywordList& entries) { return entries == old; });
      runs.push_back({failed, kept, mirel_test::LiveAllocations() - live, outcome});
    });

    ASSERT_GE(failing, 5u);
    ASSERT_EQ(runs.size(), failing + 1);
    for (std::size_t n = 0; n < failing; ++n) {
      SCOPED_TRACE("allocation " + std::to_string(n + 1) + " failing");
      EXPECT_TRUE(runs[n].failed);
      EXPECT_EQ(runs[n].outcome, VgaListUpdate::kOutOfMemory);
      EXPECT_TRUE(runs[n].kept);
      EXPECT_EQ(runs[n].leaked, 0);
    }
    EXPECT_EQ(runs.back().outcome, VgaListUpdate::kReplaced);
    EXPECT_EQ(list.Snapshot().size(), c.entries);
  }
}

// Only the working buffers allocate, never a keyword: the count stays far below
// the number of keywords, for ASCII ones and for ones that need decoding.
TEST(UnsupportedVgaListAllocations, DoNotGrowWithTheKeywords) {
  constexpr std::size_t kKeywords = 10000;
  const struct {
    const char* name;
    std::string keyword;
  } cases[] = {
      {"ascii", "intel hd graphics"},
      {"mixed scripts", R"(\u00e9cran \u663e\u5361 gr\u00e4fik)"},
      {"four-byte characters", R"(\ud83d\ude00 adapter)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string json = "[";
    for (std::size_t i = 0; i < kKeywords; ++i) json += (i ? ",\"" : "\"") + c.keyword + "\"";
    json += "]";
    UnsupportedVgaList list;
    mirel_test::FailNthAllocation(std::numeric_limits<std::size_t>::max());  // counts only
    const VgaListUpdate outcome = list.Update(json.c_str());
    const std::size_t allocations = mirel_test::AllocationsSinceArm();
    mirel_test::FailNthAllocation(0);
    ASSERT_EQ(outcome, VgaListUpdate::kReplaced);
    EXPECT_EQ(list.Snapshot().size(), kKeywords);
    EXPECT_LT(allocations, 100u);
  }
}

}  // namespace
