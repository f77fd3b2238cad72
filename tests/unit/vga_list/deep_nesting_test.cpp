// Nesting far past what a recursive parser survives on any thread's stack.
#include <gtest/gtest.h>

#include <string>

#include "gpu/unsupported_vga_list.h"
#include "gpu/vga_list_json.h"
#include "repeat.h"

namespace {

using mirel::KeywordList;
using mirel::UnsupportedVgaList;
using mirel::VgaListUpdate;
using mirel_test::Repeat;

TEST(UnsupportedVgaListDeepNesting, GivesADefinedResultWithoutRunningOutOfStack) {
  struct Case {
    const char* name;
    std::string json;
    VgaListUpdate outcome;
    KeywordList want;
  };
  const KeywordList before{u"before"};
  const Case cases[] = {
      {"a million opening brackets", Repeat("[", 1000000), VgaListUpdate::kParseError, before},
      {"valid array nested 100000 deep", Repeat("[", 100000) + Repeat("]", 100000), VgaListUpdate::kReplaced,
       {u""}},
      {"deep array beside a string", "[\"a\"," + Repeat("[", 100000) + Repeat("]", 100000) + ",\"b\"]",
       VgaListUpdate::kReplaced, {u"a", u"", u"b"}},
      {"deep objects never closed", Repeat("[{\"\":", 200000), VgaListUpdate::kParseError, before},
      {"deep objects closed", Repeat("{\"k\":", 100000) + "1" + Repeat("}", 100000), VgaListUpdate::kNotArray,
       before},
      {"deep nesting with one bracket missing", Repeat("[", 100000) + Repeat("]", 99999),
       VgaListUpdate::kParseError, before},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnsupportedVgaList list;
    ASSERT_EQ(list.Update(R"(["before"])"), VgaListUpdate::kReplaced);
    EXPECT_EQ(list.Update(c.json.c_str()), c.outcome);
    EXPECT_EQ(list.Snapshot(), c.want);
  }
}

}  // namespace
