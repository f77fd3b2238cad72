/*
 * Feeds hand-built adapter records and a keyword list to mirel::AssessAdapters and compares the
 * flags, the lowered first name and the reasons, which Why flattens to one string. Rows that give
 * no keywords share a snapshot of the process-wide list, taken on first use. Two more tests check
 * the search in FindIn and the lowering in LowerAscii on their own, so a wrong verdict can be told
 * apart from a wrong building block. The records are plain values, so no fake DXGI is needed.
 */
#include "gpu/adapter_assessment.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpu/unsupported_vga_list.h"

namespace {

using mirel::AdapterRecord;
using mirel::KeywordList;

// The default ids differ from the software adapter's pair, so a row that leaves them out is judged
// by its name. The index is given apart from the place in the vector, which lets a row put a
// record with index 1 first.
AdapterRecord Rec(std::uint32_t index, std::u16string description, std::uint32_t vendor = 0x10de,
                  std::uint32_t device = 0x1f82) {
  AdapterRecord r;
  r.index = index;
  r.description = std::move(description);
  r.vendorId = vendor;
  r.deviceId = device;
  return r;
}

// The reasons as one short text, so a table row shows them at a glance.
std::string Why(const mirel::AdapterAssessment& a) {
  // Parts are joined by one space in the fixed order of the checks below, and a row has to spell
  // them in that order, as in "software microsoft no-search".
  std::string why;
  auto add = [&](const std::string& part) { why += (why.empty() ? "" : " ") + part; };
  // Stays null for a family other than these two, and the text then says so.
  const char* family = a.family == mirel::DiscreteFamily::Amd      ? "amd"
                       : a.family == mirel::DiscreteFamily::Nvidia ? "nvidia"
                                                                   : nullptr;
  // A keyword without a family and a family without a keyword each get their own text, so an
  // assessment whose two fields disagree fails its row.
  if (!a.discreteKeyword.empty()) {
    add("discrete:" + std::string(a.discreteKeyword.begin(), a.discreteKeyword.end()) + "(" +
        (family ? family : "no family") + ")");
  } else if (family) {
    add(std::string("family without a keyword:") + family);
  }
  if (a.noAdapters) add("none");
  if (a.softwareAdapterFirst) add("software");
  if (a.emptyFirstName) add("empty");
  if (a.microsoftPrefix) add("microsoft");
  // Marks a search that did not run, so an empty result means that the search ran and found
  // nothing.
  if (!a.keywordSearchRan) add("no-search");
  if (a.keywordMatch) {
    // Written as list index, record position and offset in the name. "Intel(R) G41 Express
    // Chipset" with the built-in list gives "keyword1@0+9": g41 is the second keyword, the record
    // is the first, and "intel(r) " takes nine units.
    add("keyword" + std::to_string(a.keywordMatch->keywordIndex) + "@" +
        std::to_string(a.keywordMatch->recordPosition) + "+" + std::to_string(a.keywordMatch->offset));
  }
  return why;
}

const KeywordList& Defaults() {
  // Filled once, on the first call, so later updates of the process-wide list do not reach the
  // rows. The row that expects g41 at index 1 needs the built-in list to be in place at that
  // moment.
  static const KeywordList list = mirel::TheUnsupportedVgaList().Snapshot();
  return list;
}

// Both ids have to match, at index 0, for the software verdict: the rows with device 0x8D or with
// index 1 expect no flag.
constexpr std::uint32_t kMsVendor = 0x1414;
constexpr std::uint32_t kMsDevice = 0x8C;

// The discrete verdict looks at the first name alone, while the keyword search goes on to later
// records. With an Intel adapter first and "NVIDIA GeForce GTX 1650" second, discrete is false,
// yet the keyword gtx gives "keyword0@1+15".
TEST(AdapterAssessment, Verdicts) {
  struct Case {
    const char* name;
    std::vector<AdapterRecord> records;
    KeywordList keywords;  // empty: the built-in list
    bool discrete;
    // True for no adapters, an empty first name, the software adapter at index 0, a Microsoft
    // prefix or a keyword hit. The first four also expect the search to be skipped, so a g41 in
    // the software adapter's name is not reported.
    bool unsupported;
    std::u16string lowered;
    std::string why;
  };
  // Records are tried in order, and within one name the list order decides. "intel g41 express"
  // with zzz, express, g41 expects "keyword1@0+10", although g41 stands earlier in the name.
  // Keywords are compared as given against lowered names, which is why an upper-case keyword
  // cannot match.
  const Case cases[] = {
      {"nvidia", {Rec(0, u"NVIDIA GeForce GTX 1650")}, {}, true, false, u"nvidia geforce gtx 1650", "discrete:nvidia(nvidia)"},
      {"amd", {Rec(0, u"AMD Radeon(TM) Graphics")}, {}, true, false, u"amd radeon(tm) graphics", "discrete:amd(amd)"},
      {"radeon alone", {Rec(0, u"ATI RADEON HD 4350")}, {}, true, false, u"ati radeon hd 4350", "discrete:radeon(amd)"},
      {"geforce alone", {Rec(0, u"GeForce 8800")}, {}, true, false, u"geforce 8800", "discrete:geforce(nvidia)"},
      {"only the first name decides",
       {Rec(0, u"Intel(R) UHD Graphics 630", 0x8086), Rec(1, u"NVIDIA GeForce GTX 1650")},
       {}, false, false, u"intel(r) uhd graphics 630", ""},
      {"substring inside a word", {Rec(0, u"Camden Display")}, {}, true, false, u"camden display", "discrete:amd(amd)"},
      {"software adapter at 0 skips the search",
       {Rec(0, u"Microsoft Basic Render Driver", kMsVendor, kMsDevice)},
       {}, false, true, u"microsoft basic render driver", "software microsoft no-search"},
      {"software ids alone, keyword in the name not searched",
       {Rec(0, u"Render G41", kMsVendor, kMsDevice)},
       {}, false, true, u"render g41", "software no-search"},
      {"software ids at index 1 set nothing",
       {Rec(0, u"Intel(R) HD Graphics", 0x8086), Rec(1, u"Basic Render", kMsVendor, kMsDevice)},
       {}, false, false, u"intel(r) hd graphics", ""},
      {"software ids first in the list but at index 1",
       {Rec(1, u"Basic Render", kMsVendor, kMsDevice)}, {}, false, false, u"basic render", ""},
      {"vendor id alone is not the software adapter",
       {Rec(0, u"Basic Render", kMsVendor, 0x8D)}, {}, false, false, u"basic render", ""},
      {"microsoft prefix in capitals", {Rec(0, u"MICROSOFT Remote Adapter", 0x1234)}, {}, false, true,
       u"microsoft remote adapter", "microsoft no-search"},
      {"microsoft later in the name",
       {Rec(0, u"Remote Display Adapter (Microsoft)", 0x1234)}, {}, false, false,
       u"remote display adapter (microsoft)", ""},
      {"g41 express", {Rec(0, u"Intel(R) G41 Express Chipset", 0x8086)}, {}, false, true,
       u"intel(r) g41 express chipset", "keyword1@0+9"},
      {"list order picks the keyword, not the place in the name",
       {Rec(0, u"Intel G41 Express")}, {u"zzz", u"express", u"g41"}, false, true, u"intel g41 express",
       "keyword1@0+10"},
      {"upper-case keyword never matches", {Rec(0, u"NVIDIA GeForce")}, {u"NVIDIA", u"GeForce"}, true, false,
       u"nvidia geforce", "discrete:nvidia(nvidia)"},
      {"empty keyword matches every name", {Rec(0, u"Intel(R) HD Graphics")}, {u"x", u""}, false, true,
       u"intel(r) hd graphics", "keyword1@0+0"},
      {"keyword matching only the second name",
       {Rec(0, u"Intel(R) UHD Graphics 630"), Rec(1, u"NVIDIA GeForce GTX 1650")}, {u"gtx"}, false, true,
       u"intel(r) uhd graphics 630", "keyword0@1+15"},
      {"second name lowered before the search",
       {Rec(0, u"Intel(R) UHD Graphics"), Rec(1, u"Intel(R) G41 EXPRESS")}, {u"express"}, false, true,
       u"intel(r) uhd graphics", "keyword0@1+13"},
      {"first name wins over a later name", {Rec(0, u"Intel G31"), Rec(1, u"Intel G41")}, {u"g41", u"g31"}, false,
       true, u"intel g31", "keyword1@0+6"},
      {"keyword longer than the name", {Rec(0, u"ab")}, {u"abc"}, false, false, u"ab", ""},
      {"keyword as long as the name", {Rec(0, u"G41")}, {u"g41"}, false, true, u"g41", "keyword0@0+0"},
      {"one-unit keyword at the end", {Rec(0, u"Intel Q")}, {u"x", u"q"}, false, true, u"intel q", "keyword1@0+6"},
      {"two-unit keyword at the end", {Rec(0, u"Intel G41")}, {u"x1", u"41"}, false, true, u"intel g41",
       "keyword1@0+7"},
      {"keyword's start found before the keyword", {Rec(0, u"Intel Exp Express")}, {u"express"}, false, true,
       u"intel exp express", "keyword0@0+10"},
      {"keyword in the last units of a full field", {Rec(0, std::u16string(126, u'a') + u"ZZ")}, {u"zz"}, false,
       true, std::u16string(126, u'a') + u"zz", "keyword0@0+126"},
      {"no adapters", {}, {}, false, true, u"", "none empty no-search"},
      {"empty first description", {Rec(0, u""), Rec(1, u"Intel G41")}, {}, false, true, u"", "empty no-search"},
      {"A to Z only: neighbours of the range stay", {Rec(0, u"@AZ[`az{")}, {u"x"}, false, false, u"@az[`az{", ""},
      {"non-ASCII capitals stay", {Rec(0, u"\u00C4MD \u0130\uFF21 RADEON")}, {}, true, false,
       u"\u00C4md \u0130\uFF21 radeon", "discrete:radeon(amd)"},
      {"non-ASCII capital is not lowered to match", {Rec(0, u"\u00C4")}, {u"\u00E4"}, false, false, u"\u00C4", ""},
      {"unpaired surrogates pass through", {Rec(0, u"\xD800X\xDC00")}, {u"x"}, false, true, u"\xD800x\xDC00",
       "keyword0@0+1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty list in a row selects the defaults, so this table cannot pass an empty keyword list
    // on.
    const auto a = mirel::AssessAdapters(c.records, c.keywords.empty() ? Defaults() : c.keywords);
    EXPECT_EQ(a.discrete, c.discrete);
    EXPECT_EQ(a.unsupported, c.unsupported);
    EXPECT_EQ(a.loweredFirstName, c.lowered);
    EXPECT_EQ(Why(a), c.why);
  }
}

// The one containment search, which the tool uses too: the first place, as find gives it.
TEST(AdapterAssessment, FindInGivesTheFirstPlace) {
  constexpr std::size_t npos = std::u16string_view::npos;
  struct Case {
    const char* name;
    std::u16string_view text;
    std::u16string_view keyword;
    std::size_t at;
  };
  // Offsets count UTF-16 units, not characters: the second half of a surrogate pair after "gpu "
  // is found at 5. In "aaab" the search for "aab" has to start again at 1 after the partial match
  // at 0.
  const Case cases[] = {
      {"empty keyword in an empty name", u"", u"", 0},
      {"empty keyword", u"abc", u"", 0},
      {"keyword longer than the name", u"ab", u"abc", npos},
      {"the whole name", u"abc", u"abc", 0},
      {"one unit, last", u"abc", u"c", 2},
      {"one unit, absent", u"abc", u"d", npos},
      {"two units, last", u"abcd", u"cd", 2},
      {"last unit differs", u"abcd", u"abce", npos},
      {"head repeats before the hit", u"aaab", u"aab", 1},
      {"head matches, tail does not, then a hit", u"abxabc", u"abc", 3},
      {"odd place", u"xabc", u"abc", 1},
      {"first of two hits", u"r5 r5", u"r5", 0},
      {"units beyond ASCII", u"\u00e4\u4e2d\u00e4\u4e2dx", u"\u4e2dx", 3},
      {"a pair of units", u"gpu \xD83D\xDE00", u"\xDE00", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mirel::FindIn(c.text, c.keyword), c.at);
  }
}

TEST(AdapterAssessment, LowersOnlyAsciiCapitals) {
  // The counter is wider than the unit because a char16_t would wrap from 0xFFFF to 0 and the loop
  // would not end.
  for (char32_t u = 0; u <= 0xFFFF; ++u) {
    const auto unit = static_cast<char16_t>(u);
    const char16_t expected = (u >= 'A' && u <= 'Z') ? static_cast<char16_t>(u + 32) : unit;
    if (mirel::LowerAscii(unit) != expected) {
      ADD_FAILURE() << "unit " << static_cast<unsigned>(u);
      // One report is enough; a wrong range could otherwise add thousands of failures.
      break;
    }
  }
}

}  // namespace
