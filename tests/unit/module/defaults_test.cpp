#include <gtest/gtest.h>

#include "gpu/unsupported_vga_list.h"

namespace {

// The process-wide list as the module leaves it at load, before any update.
TEST(UnsupportedVgaListAtLoad, HoldsTheSixBuiltInKeywordsInOrder) {
  const mirel::KeywordList want{u"g31", u"g41", u"q35", u"express", u"r5", u"m430"};
  EXPECT_EQ(mirel::UnsupportedVgaList().Snapshot(), want);
  EXPECT_EQ(mirel::TheUnsupportedVgaList().Snapshot(), want);
}

}  // namespace
