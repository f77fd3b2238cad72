/*
 * Checks the conversions between UTF-8 and UTF-16 in both directions, with hand-written cases for
 * malformed input and length boundaries and with ICU as the reference for the broad sweeps. Most
 * tests go through the helpers FromUtf8 and ToUtf8, which run the form returning a string and the
 * form writing into the caller's storage and compare the two. Results are mostly compared as hex,
 * so that a difference in invisible characters can be read. The allocation test calls the
 * converters directly, because the helpers allocate memory themselves.
 */
#include "diagnostics/text_convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "alloc_fail.h"
#include "text_test_util.h"

namespace {

using mirel::ConvertUtf8ToWide;
using mirel::ConvertWideToUtf8;
using text_test::Bytes;
using text_test::Hex;
using text_test::Units;

// Both entry points, which must agree: the returned string and the caller's
// storage, sized exactly to the documented bound so that the sanitizer sees any
// write past it. `beyond` follows the input in memory and must not be read.
std::u16string FromUtf8(const std::string& bytes, const std::string& beyond = "") {
  // The bytes after the range are joined on but left out of the length passed, so a converter that
  // reads too far finds the byte that would complete a cut sequence, not a terminator.
  const std::string buffer = bytes + beyond;
  std::u16string result = ConvertUtf8ToWide(buffer.data(), bytes.size());
  // One unit per byte is enough: one to three bytes give one unit, four bytes give a pair, and a
  // replacement uses up at least one byte.
  const std::unique_ptr<char16_t[]> room(new char16_t[bytes.size()]);
  const std::size_t written = ConvertUtf8ToWide(buffer.data(), bytes.size(), room.get());
  EXPECT_EQ(Hex(std::u16string(room.get(), written)), Hex(result)) << "caller's storage";
  return result;
}

std::string ToUtf8(const std::u16string& units, const std::u16string& beyond = u"") {
  const std::u16string buffer = units + beyond;
  std::string result = ConvertWideToUtf8(buffer.data(), units.size());
  // Three bytes per unit are enough: a unit outside a pair needs at most three, and a pair needs
  // four bytes for its two units.
  const std::unique_ptr<char[]> room(new char[3 * units.size()]);
  const std::size_t written = ConvertWideToUtf8(buffer.data(), units.size(), room.get());
  EXPECT_EQ(Hex(std::string(room.get(), written)), Hex(result)) << "caller's storage";
  if (units.size() <= mirel::Utf8Text::kShortUnits) {
    const mirel::Utf8Text held(buffer.data(), units.size());
    EXPECT_EQ(Hex(std::string(held.view())), Hex(result)) << "held";
  }
  return result;
}

struct Utf8Case {
  const char* name;
  std::string bytes;
  std::u16string units;
};

// The rule behind the table: a lead takes the trail bytes its form allows, as far as they are
// present, and the whole piece becomes one U+FFFD. F7 BF BF BF BF gives two, one for the lead with
// three trail bytes and one for the trail byte left over.
TEST(ConvertUtf8ToWide, ReplacesEachMalformedSequenceOnce) {
  const std::string ascii40(40, 'x');
  // The text with a NUL inside is given its length of 3, since a string built from the bare
  // literal would stop at the NUL.
  const Utf8Case cases[] = {
      {"empty", "", u""},
      {"ascii with NUL", std::string("a\0b", 3), Units("61 0 62")},
      {"NUL first takes the decoding path", Bytes("00 C3 A9"), Units("0 E9")},
      {"two bytes", Bytes("C3 A9"), Units("E9")},
      {"smallest of each length", Bytes("C2 80 E0 A0 80 F0 90 80 80"), Units("80 800 D800 DC00")},
      {"around the surrogates", Bytes("ED 9F BF EE 80 80"), Units("D7FF E000")},
      {"four bytes", Bytes("F0 9F 98 80"), Units("D83D DE00")},
      {"U+10FFFF", Bytes("F4 8F BF BF"), Units("DBFF DFFF")},
      {"noncharacters pass", Bytes("EF BF BE EF B7 90 F4 8F BF BE"), Units("FFFE FDD0 DBFF DFFE")},
      {"above U+10FFFF", Bytes("F4 90 80 80"), Units("FFFD")},
      {"F5 with trail bytes", Bytes("F5 80 80 80 41"), Units("FFFD 41")},
      {"F7 takes three trail bytes at most", Bytes("F7 BF BF BF BF"), Units("FFFD FFFD")},
      {"F7 then a letter", Bytes("F7 41"), Units("FFFD 41")},
      {"overlong two bytes", Bytes("C0 80"), Units("FFFD")},
      {"overlong three bytes", Bytes("E0 80 80"), Units("FFFD")},
      {"overlong four bytes", Bytes("F0 8F BF BF"), Units("FFFD")},
      {"encoded surrogate", Bytes("ED A0 80"), Units("FFFD")},
      {"encoded surrogate pair", Bytes("ED A0 80 ED B0 80"), Units("FFFD FFFD")},
      {"lone trail bytes", Bytes("80 80"), Units("FFFD FFFD")},
      {"trail byte among letters", Bytes("61 BF 62"), Units("61 FFFD 62")},
      {"FE and FF", Bytes("FE FF 41"), Units("FFFD FFFD 41")},
      {"five-byte form", Bytes("F8 88 80 80 80"), Units("FFFD")},
      {"six-byte form", Bytes("FC 84 80 80 80 80"), Units("FFFD")},
      {"six-byte lead takes five trail bytes at most", Bytes("FC 80 80 80 80 80 80"), Units("FFFD FFFD")},
      {"five-byte form cut at the end", Bytes("F8 88 80"), Units("FFFD")},
      {"cut at the end", Bytes("E4 BD"), Units("FFFD")},
      {"four-byte form cut at the end", Bytes("41 F0 9F 98"), Units("41 FFFD")},
      {"lead at the end", Bytes("41 C3"), Units("41 FFFD")},
      {"letter after the lead is read again", Bytes("E4 41"), Units("FFFD 41")},
      {"letter after a trail byte is read again", Bytes("E4 BD 41"), Units("FFFD 41")},
      {"lead after a lead is read again", Bytes("E4 C3 A9"), Units("FFFD E9")},
      {"ascii first, non-ascii later", "abc" + Bytes("E4 BD A0") + "d", Units("61 62 63 4F60 64")},
      {"non-ascii first, grows past the reservation", Bytes("C3 A9") + ascii40, Units("E9") + std::u16string(40, u'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Hex(FromUtf8(c.bytes)), Hex(c.units));
  }
}

struct WideCase {
  const char* name;
  std::u16string units;
  std::string bytes;
};

// Surrogates are replaced one by one, without merging neighbours: DC00 D800 gives two U+FFFD. In
// D800 D800 DC00 the first unit is replaced and the other two still form U+10000, F0 90 80 80.
TEST(ConvertWideToUtf8, ReplacesEachUnpairedSurrogate) {
  const WideCase cases[] = {
      {"empty", u"", ""},
      {"ascii with NUL", Units("61 0 62"), std::string("a\0b", 3)},
      {"NUL first takes the decoding path", Units("0 E9"), Bytes("00 C3 A9")},
      {"length boundaries", Units("7F 80 7FF 800 FFFF"), Bytes("7F C2 80 DF BF E0 A0 80 EF BF BF")},
      {"pair", Units("D83D DE00"), Bytes("F0 9F 98 80")},
      {"smallest and largest pair", Units("D800 DC00 DBFF DFFF"), Bytes("F0 90 80 80 F4 8F BF BF")},
      {"noncharacter", Units("FFFE"), Bytes("EF BF BE")},
      {"lone low surrogate", Units("DC00"), Bytes("EF BF BD")},
      {"high surrogate at the end", Units("D800"), Bytes("EF BF BD")},
      {"high surrogate then a letter", Units("D800 41"), Bytes("EF BF BD 41")},
      {"reversed pair", Units("DC00 D800"), Bytes("EF BF BD EF BF BD")},
      {"high surrogate before a pair", Units("D800 D800 DC00"), Bytes("EF BF BD F0 90 80 80")},
      {"ascii first, non-ascii later", Units("61 E9 0"), Bytes("61 C3 A9 00")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Hex(ToUtf8(c.units)), Hex(c.bytes));
  }
}

// How far a malformed sequence reaches: what it takes is one U+FFFD, the byte
// that stopped it starts the next character, and nothing past the input is read.
TEST(ConvertUtf8ToWide, ConsumesTheLeadAndTheTrailBytesTheRulesAllow) {
  // The field beyond holds what lies in memory after the range. E4 BD with A0 outside the range
  // has to give U+FFFD; a converter that read the A0 would give U+4F60. Elsewhere an additional
  // byte inside the range shows where the sequence stopped.
  const struct {
    const char* name;
    std::string bytes;
    std::u16string units;
    std::string beyond;
  } cases[] = {
      {"valid form leaves the next trail byte", Bytes("F0 9F 98 80 80"), Units("D83D DE00 FFFD"), ""},
      {"FF takes no trail byte", Bytes("FF 80"), Units("FFFD FFFD"), ""},
      {"above U+10FFFF takes three trail bytes", Bytes("F4 90 80 80 80"), Units("FFFD FFFD"), ""},
      {"above U+10FFFF, letter second", Bytes("F4 90 41 41"), Units("FFFD 41 41"), ""},
      {"F7 then letters", Bytes("F7 41 41 41"), Units("FFFD 41 41 41"), ""},
      {"overlong takes one trail byte", Bytes("C0 80 80"), Units("FFFD FFFD"), ""},
      {"encoded surrogate", Bytes("ED BF BF"), Units("FFFD"), ""},
      {"letter inside", Bytes("E4 BD 41"), Units("FFFD 41"), ""},
      {"letter second in four", Bytes("F0 9F 41 80"), Units("FFFD 41 FFFD"), ""},
      {"five-byte form takes four trail bytes", Bytes("F8 88 80 80 80 80"), Units("FFFD FFFD"), ""},
      {"six-byte form takes five trail bytes", Bytes("FC 84 80 80 80 80 80"), Units("FFFD FFFD"), ""},
      {"six-byte form cut at the end", Bytes("FC 84 80"), Units("FFFD"), ""},
      {"cut by the end of the range", Bytes("E4 BD"), Units("FFFD"), Bytes("A0")},
      {"lead at the end of the range", Bytes("41 C3"), Units("41 FFFD"), Bytes("A9")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Hex(FromUtf8(c.bytes, c.beyond)), Hex(c.units));
  }
}

TEST(ConvertWideToUtf8, PairsOnlyAHighSurrogateFollowedByALowOne) {
  // In the last row a DC00 lies just past the range; a converter that looked at it would write the
  // pair's four bytes instead of U+FFFD.
  const struct {
    const char* name;
    std::u16string units;
    std::string bytes;
    std::u16string beyond;
  } cases[] = {
      {"largest pair", Units("DBFF DFFF"), Bytes("F4 8F BF BF"), u""},
      {"lone low surrogates", Units("DC00 DC00"), Bytes("EF BF BD EF BF BD"), u""},
      {"high then high", Units("D800 DBFF"), Bytes("EF BF BD EF BF BD"), u""},
      {"pair after a lone high", Units("D800 DBFF DFFF"), Bytes("EF BF BD F4 8F BF BF"), u""},
      {"high at the end of the range", Units("D800"), Bytes("EF BF BD"), Units("DC00")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Hex(ToUtf8(c.units, c.beyond)), Hex(c.bytes));
  }
}

TEST(Conversion, EachLengthBoundaryBothWays) {
  // The rows sit on both sides of the length changes: 7F and 80, 7FF and 800, FFFF and D800 DC00,
  // which is U+10000. FFFD stands among them as a genuine character that has to pass unchanged.
  const struct {
    const char* utf8;
    const char* utf16;
  } cases[] = {
      {"00", "0"},
      {"7F", "7F"},
      {"C2 80", "80"},
      {"DF BF", "7FF"},
      {"E0 A0 80", "800"},
      {"EF BF BD", "FFFD"},
      {"EF BF BF", "FFFF"},
      {"F0 90 80 80", "D800 DC00"},
      {"F4 8F BF BF", "DBFF DFFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    // Between letters, so that a unit too many or too few shows.
    const std::string bytes = "<" + Bytes(c.utf8) + ">";
    const std::u16string units = u"<" + Units(c.utf16) + u">";
    EXPECT_EQ(Hex(FromUtf8(bytes)), Hex(units));
    EXPECT_EQ(Hex(ToUtf8(units)), Hex(bytes));
  }
}

// Names: ASCII with one other character anywhere (or none), in both directions,
// at every length up to beyond an adapter name's field.
TEST(ShortConversion, OneOtherCharacterAtEveryPosition) {
  struct Other {
    const char* name;
    std::string bytes;
    std::u16string units;
  };
  // The last two are malformed on purpose. The filler around them is below 0x80, so the cut C3
  // cannot find a trail byte there.
  const Other others[] = {
      {"ASCII only", "~", u"~"},
      {"two-byte letter", "\xC3\xA9", u"\u00E9"},
      {"three-byte letter", "\xE6\x98\xBE", u"\u663E"},
      {"four-byte character", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"stray trail byte", "\x80", u"\uFFFD"},
      {"cut two-byte form", "\xC3", u"\uFFFD"},
  };
  for (const Other& other : others) {
    // Lengths run from 1 to 40 one by one and then in steps of 9: 49, 58 and on to 130. They count
    // characters, so the byte length can be up to 3 more.
    for (std::size_t length = 1; length <= 130; length = length < 40 ? length + 1 : length + 9) {
      for (std::size_t at = 0; at < length; ++at) {
        SCOPED_TRACE(testing::Message() << other.name << ", length " << length << ", at " << at);
        std::string bytes;
        std::u16string units;
        // 7 shares no factor with 128, so i * 7 % 128 takes 128 different values before it
        // repeats. DEL, 127, comes at i = 73, as 511 = 3 * 128 + 127.
        for (std::size_t i = 0; i < length; ++i) {
          if (i == at) {
            bytes += other.bytes;
            units += other.units;
          } else {
            // Every ASCII value by length 128, NUL and DEL among them.
            bytes += static_cast<char>(i * 7 % 128);
            units += static_cast<char16_t>(i * 7 % 128);
          }
        }
        ASSERT_EQ(Hex(FromUtf8(bytes)), Hex(units));
        // A replaced byte has no way back: U+FFFD encodes as EF BF BD, not as the stray 80 or C3.
        if (other.units != u"\uFFFD") {
          ASSERT_EQ(Hex(ToUtf8(units)), Hex(bytes));
        }
      }
    }
  }
}

TEST(Conversion, AcceptsANullPointerWithNoUnits) {
  EXPECT_EQ(ConvertUtf8ToWide(nullptr, 0), u"");
  EXPECT_EQ(ConvertWideToUtf8(nullptr, 0), "");
}

// Every scalar value, in both directions, against ICU.
TEST(Conversion, EveryScalarValueMatchesIcu) {
  std::u16string all;
  for (std::int32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    // Jumps over the surrogates, D800 to DFFF, which are no scalar values; left in, the lone ones
    // would be replaced and break the check for zero substitutions.
    if (cp == 0xD800) cp = 0xE000;
    if (cp < 0x10000) {
      all.push_back(static_cast<char16_t>(cp));
    } else {
      // For U+1F600 the offset is 0xF600; its upper ten bits are 0x3D and its lower ten 0x200,
      // which gives D83D DE00.
      all.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      all.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
  }
  int32_t substitutions = -1;
  const std::string utf8 = text_test::IcuWideToUtf8(all, &substitutions);
  ASSERT_EQ(substitutions, 0);
  // The comparison is wrapped in EXPECT_TRUE because EXPECT_EQ would print strings of millions of
  // characters on a failure.
  EXPECT_TRUE(ToUtf8(all) == utf8);
  EXPECT_TRUE(FromUtf8(utf8) == all);
}

// A character must neither be split nor lost wherever it lies: every placement
// of a pair, a three-byte form and a malformed one after a run of letters, in both
// directions, against ICU (which replaces these malformed forms as the rules here do).
TEST(Conversion, FillsAndGrowsTheResultAtAnyEdge) {
  const char* const utf8_pieces[] = {"F0 9F 98 80", "E4 BD A0", "C3 A9", "F0 9F 98", "80", "FF"};
  const char* const utf16_pieces[] = {"D83D DE00", "4F60", "E9", "DC00", "D800"};
  // The run of 0 to 79 letters moves the piece one place at a time, so an edge of a buffer or
  // block within that reach is met both exactly and off by one.
  for (std::size_t before = 0; before < 80; ++before) {
    // With 0 the piece ends the input, so a cut form is stopped by the end of the range; with the
    // other counts a letter stops it.
    for (std::size_t after : {0u, 1u, 7u, 40u}) {
      for (const char* lead : {"C3 A9", "41", "E4 BD A0"}) {
        for (const char* piece : utf8_pieces) {
          SCOPED_TRACE(testing::Message() << lead << " + " << before << " a + " << piece << " + " << after << " b");
          const std::string bytes = Bytes(lead) + std::string(before, 'a') + Bytes(piece) + std::string(after, 'b');
          ASSERT_EQ(Hex(FromUtf8(bytes)), Hex(text_test::IcuUtf8ToWide(bytes)));
        }
      }
      for (const char* lead : {"E9", "41", "4F60"}) {
        for (const char* piece : utf16_pieces) {
          SCOPED_TRACE(testing::Message() << lead << " + " << before << " a + " << piece << " + " << after << " b");
          const std::u16string units =
              Units(lead) + std::u16string(before, u'a') + Units(piece) + std::u16string(after, u'b');
          ASSERT_EQ(Hex(ToUtf8(units)), Hex(text_test::IcuWideToUtf8(units)));
        }
      }
    }
  }
}

// The result is the only buffer: one allocation, none into the caller's storage.
TEST(Conversion, AllocatesOnlyTheResult) {
  // These sizes are past what common standard libraries keep inside a string object, so a returned
  // result has to allocate and one allocation is the least possible.
  const std::string ascii(100, 'a');
  std::string cjk;
  for (int i = 0; i < 33; ++i) cjk += Bytes("E4 BD A0");
  const std::u16string wide_ascii(100, u'a');
  const std::u16string wide_cjk(40, u'\x4F60');
  // 70 letters give 70 bytes and 10 wide characters give 30, together the 100 in the table. A
  // result sized for one byte per unit, 80, would have to grow and allocate again.
  const std::u16string wide_ascii_then_cjk = std::u16string(70, u'a') + std::u16string(10, u'\x4F60');
  // The longest text Utf8Text holds without allocating: 3 * 128 = 384 bytes. One unit more, 387
  // bytes, costs one allocation.
  const std::u16string wide_cjk_128(128, u'\x4F60');
  const std::u16string wide_cjk_129(129, u'\x4F60');
  // Both arrays cover the bound and not just the result: 99 bytes of input may need 99 units, and
  // 40 units may need 120 bytes.
  char16_t units[100];
  char bytes[120];
  const struct {
    const char* name;
    // The callables are built with the table, before the hook is armed, so what std::function may
    // allocate for them is not counted.
    std::function<std::size_t()> convert;
    std::size_t size;
    std::size_t allocations;
  } cases[] = {
      {"ascii to wide", [&] { return ConvertUtf8ToWide(ascii.data(), ascii.size()).size(); }, 100, 1},
      {"cjk to wide", [&] { return ConvertUtf8ToWide(cjk.data(), cjk.size()).size(); }, 33, 1},
      {"ascii to utf-8", [&] { return ConvertWideToUtf8(wide_ascii).size(); }, 100, 1},
      {"cjk to utf-8", [&] { return ConvertWideToUtf8(wide_cjk).size(); }, 120, 1},
      {"ascii, then cjk, to utf-8", [&] { return ConvertWideToUtf8(wide_ascii_then_cjk).size(); }, 100, 1},
      {"cjk to wide, caller's storage", [&] { return ConvertUtf8ToWide(cjk.data(), cjk.size(), units); }, 33, 0},
      {"cjk to utf-8, caller's storage",
       [&] { return ConvertWideToUtf8(wide_cjk.data(), wide_cjk.size(), bytes); }, 120, 0},
      {"longest short text held", [&] { return mirel::Utf8Text(wide_cjk_128).view().size(); }, 384, 0},
      {"longer text held", [&] { return mirel::Utf8Text(wide_cjk_129).view().size(); }, 387, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Armed so far off that it never fires: it only counts.
    mirel_test::FailNthAllocation(std::numeric_limits<std::size_t>::max());
    const std::size_t size = c.convert();
    // Read straight after the conversion and before the expectations, so that gtest's own
    // allocations stay out of the count.
    const std::size_t allocations = mirel_test::AllocationsSinceArm();
    mirel_test::FailNthAllocation(0);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(allocations, c.allocations);
  }
}

}  // namespace
