#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpu/unsupported_vga_list.h"

namespace {

std::vector<std::u16string> Entries(const mirel::KeywordList& list) {
  std::vector<std::u16string> entries;
  for (std::u16string_view entry : list) entries.emplace_back(entry);
  return entries;
}

// The process-wide list as the module leaves it at load, before any update,
// read entry by entry against plain strings.
TEST(UnsupportedVgaListAtLoad, HoldsTheSixBuiltInKeywordsInOrder) {
  const std::vector<std::u16string> want{u"g31", u"g41", u"q35", u"express", u"r5", u"m430"};
  EXPECT_EQ(Entries(mirel::TheUnsupportedVgaList().Snapshot()), want);
  EXPECT_EQ(Entries(mirel::UnsupportedVgaList().Snapshot()), want);
}

}  // namespace
