#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "gpu/unsupported_vga_list.h"
#include "gpu/vga_list_json.h"

namespace {

using mirel::KeywordList;
using mirel::UnsupportedVgaList;
using mirel::VgaListUpdate;

// What a list holds before its first update, compared entry by entry and in order. A change to the
// built-in entries must be made here too.
const KeywordList kBuiltIn{u"g31", u"g41", u"q35", u"express", u"r5", u"m430"};

struct ReplaceCase {
  const char* name;
  std::string json;
  KeywordList want;
};

TEST(UnsupportedVgaListUpdate, ArrayReplacesTheListOneEntryPerElement) {
  const ReplaceCase cases[] = {
      {"one string", R"(["abc"])", {u"abc"}},
      {"case and duplicates kept", R"(["A","a","a"])", {u"A", u"a", u"a"}},
      {"non-strings give empty entries", R"(["x",1,null,{},[]])", {u"x", u"", u"", u"", u""}},
      {"more non-strings", R"([true,false,-1.5e3,{"k":"v"},["inner"]])", {u"", u"", u"", u"", u""}},
      {"one empty string", R"([""])", {u""}},
      {"white space kept inside strings", R"([" a ","b\tc"])", {u" a ", u"b\tc"}},
      {"white space around and between", " \t\r\n[ \"a\" ,\t\"b\"\n]\r\n \t", {u"a", u"b"}},
      {"escaped NUL cuts the string", R"(["ab\u0000cd","e"])", {u"ab", u"e"}},
      {"escaped NUL first", R"(["\u0000x"])", {u""}},
      {"escaped NUL in a later, longer string", R"(["abcdefgh","abcdefgh\u0000ij"])", {u"abcdefgh", u"abcdefgh"}},
      {"escaped NUL after other letters than ASCII", R"(["\u00e9abcdef\u0000x","\u663e\u0000"])", {u"\u00e9abcdef", u"\u663e"}},
      {"escaped backslash before u0000 is no NUL", R"(["a\\u0000b"])", {u"a\\u0000b"}},
      {"e-acute as escape", R"(["\u00e9"])", {u"\u00e9"}},
      {"e-acute as raw bytes", "[\"\xC3\xA9\"]", {u"\u00e9"}},
      {"surrogate pair", R"(["\ud83d\ude00"])", {std::u16string{0xD83D, 0xDE00}}},
      {"lone low surrogate", R"(["\udc00"])", {u"\uFFFD"}},
      {"raw 0xFF", "[\"a\xFF" "b\"]", {u"a\uFFFDb"}},
      {"escapes decoded", R"(["\"\\\/\b\f\n\r\t"])", {u"\"\\/\b\f\n\r\t"}},
      {"nested array keeps only the root's elements", R"([["a","b"],"c"])", {u"", u"c"}},
      {"key and value strings are no entries", R"([{"key":"value"},"c",{"k":"v\n"}])", {u"", u"c", u""}},
      {"escape after a plain run", R"(["abcdefgh\tijklmnop","q"])", {u"abcdefgh\tijklmnop", u"q"}},
      // Each stray trail byte is a character of its own, more units than the text's
      // well-formed measure leaves room for.
      {"stray trail bytes", "[\"" + std::string(40, '\x80') + "\",\"" + std::string(300, '\xBF') + "\"]",
       {std::u16string(40, u'\uFFFD'), std::u16string(300, u'\uFFFD')}},
  };
  for (const ReplaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    UnsupportedVgaList list;
    const std::string caller_text = c.json;
    EXPECT_EQ(list.Update(caller_text.c_str()), VgaListUpdate::kReplaced);
    EXPECT_EQ(list.Snapshot(), c.want);
    EXPECT_EQ(caller_text, c.json);  // the caller's text is read, never written
  }
}

// The text is a plain pointer, not a std::string, so that null can be a case of its own.
struct KeepCase {
  const char* name;
  const char* json;
  VgaListUpdate outcome;
};

TEST(UnsupportedVgaListUpdate, AnythingButANonEmptyArrayLeavesTheListAsItWas) {
  const KeepCase cases[] = {
      {"null pointer", nullptr, VgaListUpdate::kNullText},
      {"empty text", "", VgaListUpdate::kParseError},
      {"only white space", " \t\r\n", VgaListUpdate::kParseError},
      {"empty array", "[]", VgaListUpdate::kEmptyArray},
      {"empty array with white space", " [ \n ] ", VgaListUpdate::kEmptyArray},
      {"object holding an array of strings", R"({"list":["a","b"]})", VgaListUpdate::kNotArray},
      {"bare string", R"("abc")", VgaListUpdate::kNotArray},
      {"bare number", "42", VgaListUpdate::kNotArray},
      {"bare true", "true", VgaListUpdate::kNotArray},
      {"bare null", "null", VgaListUpdate::kNotArray},
      {"trailing comma", R"(["a",])", VgaListUpdate::kParseError},
      {"two arrays", R"(["a"]["b"])", VgaListUpdate::kParseError},
      {"trailing characters", R"(["a"] x)", VgaListUpdate::kParseError},
      {"comment before", R"(/* c */ ["a"])", VgaListUpdate::kParseError},
      {"comment after", "[\"a\"] // c", VgaListUpdate::kParseError},
      {"NaN", "[NaN]", VgaListUpdate::kParseError},
      {"Infinity", "[\"a\",Infinity]", VgaListUpdate::kParseError},
      {"leading zero after a string", R"(["x",01])", VgaListUpdate::kParseError},
      {"number too big", R"(["x",1e999])", VgaListUpdate::kParseError},
      {"lone high surrogate", R"(["\ud800"])", VgaListUpdate::kParseError},
      {"high surrogate then a letter", R"(["\ud800x"])", VgaListUpdate::kParseError},
      {"high surrogate then another high", R"(["\ud800\ud800"])", VgaListUpdate::kParseError},
      {"unescaped control byte in a string", "[\"a\tb\"]", VgaListUpdate::kParseError},
      {"unknown escape", R"(["\x41"])", VgaListUpdate::kParseError},
      {"single quotes", "['a']", VgaListUpdate::kParseError},
      {"unclosed array", R"(["a")", VgaListUpdate::kParseError},
      {"unclosed string", R"(["a)", VgaListUpdate::kParseError},
      {"UTF-8 byte order mark", "\xEF\xBB\xBF[\"a\"]", VgaListUpdate::kParseError},
  };
  struct Prior {
    const char* name;
    const char* update;  // applied first, null for the built-in list
    KeywordList entries;
  };
  const Prior priors[] = {
      {"built-in list", nullptr, kBuiltIn},
      {"earlier update", R"(["kept","KEPT",""])", {u"kept", u"KEPT", u""}},
  };
  for (const Prior& prior : priors) {
    SCOPED_TRACE(prior.name);
    for (const KeepCase& c : cases) {
      SCOPED_TRACE(c.name);
      UnsupportedVgaList list;
      if (prior.update) {
        ASSERT_EQ(list.Update(prior.update), VgaListUpdate::kReplaced);
      }
      EXPECT_EQ(list.Update(c.json), c.outcome);
      EXPECT_EQ(list.Snapshot(), prior.entries);
    }
  }
}

TEST(UnsupportedVgaListUpdate, LaterUpdateReplacesEarlierOneWholly) {
  UnsupportedVgaList list;
  list.Update(R"(["a","b","c"])");
  list.Update(R"(["d"])");
  // One entry, not four: the second update does not append, and the longer first list leaves no
  // tail behind.
  EXPECT_EQ(list.Snapshot(), KeywordList{u"d"});
}

// What the rule tells a tool besides the outcome: the error and its place, the
// root's type, and each element as it was taken.
TEST(BuildKeywordList, DetailsSayWhatTheTextWas) {
  // The old entry must outlast both refused texts below and vanish with the accepted one.
  KeywordList out{u"old"};
  mirel::KeywordTextDetails details;
  ASSERT_EQ(mirel::BuildKeywordList(R"(["x", 01])", out, &details), VgaListUpdate::kParseError);
  EXPECT_EQ(details.error, rapidjson::kParseErrorArrayMissCommaOrSquareBracket);
  // Counting from 0, the bracket is at 0, "x" takes 1 to 3, the comma 4, the blank 5 and the digit
  // 0 is at 6. That 0 is a whole number already, so the parser wants a comma or a bracket at 7 and
  // finds 1.
  EXPECT_EQ(details.error_offset, 7u);
  // The string "x" had been read before the error, yet a text that fails to parse reports no
  // elements.
  EXPECT_TRUE(details.elements.empty());

  ASSERT_EQ(mirel::BuildKeywordList(R"({"a":["b"]})", out, &details), VgaListUpdate::kNotArray);
  EXPECT_EQ(details.root_type, rapidjson::kObjectType);
  // The same details object held an error from the call before, so this also shows that a call
  // clears it.
  EXPECT_EQ(details.error, rapidjson::kParseErrorNone);
  EXPECT_EQ(out, KeywordList{u"old"});

  ASSERT_EQ(mirel::BuildKeywordList(R"(["Ab\u0000cd",7,"",[["z"]],{"k":"v"},true])", out, &details),
            VgaListUpdate::kReplaced);
  EXPECT_EQ(details.root_type, rapidjson::kArrayType);
  struct Want {
    rapidjson::Type type;
    const char* kept;
    bool cut;
  };
  // The list holds an empty entry for 7 and for "" alike; the type tells them apart here. The flag
  // cut is set just for the string with the NUL, not for one that was empty from the start.
  const Want want[] = {{rapidjson::kStringType, "Ab", true}, {rapidjson::kNumberType, "", false},
                       {rapidjson::kStringType, "", false},  {rapidjson::kArrayType, "", false},
                       {rapidjson::kObjectType, "", false},  {rapidjson::kTrueType, "", false}};
  // Must stop the test on a mismatch, since the loop indexes details.elements by the size of want.
  ASSERT_EQ(details.elements.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(details.elements[i].type, want[i].type);
    EXPECT_EQ(details.elements[i].kept, want[i].kept);
    EXPECT_EQ(details.elements[i].cut, want[i].cut);
  }
  EXPECT_EQ(out, (KeywordList{u"Ab", u"", u"", u"", u"", u""}));
}

}  // namespace
