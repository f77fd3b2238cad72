// The two public UTF-8 test collections in the shared folder, checked against ICU
// for valid text and against the expected results kept beside this file for the
// malformed text (where the replacement rules count otherwise than ICU).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "diagnostics/text_convert.h"
#include "peer_suite.h"
#include "text_test_util.h"

namespace {

using mirel::ConvertUtf8ToWide;
using mirel::ConvertWideToUtf8;
using text_test::Hex;

// Binary mode keeps CR and control bytes as they are. A file that cannot be opened gives an empty
// string, which is why the tests check a minimum size before they go on.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// With n separators there are n + 1 parts, and empty ones are kept: "a," split at the comma gives
// "a" and "". Line numbers and column positions stay correct because of that, and joining with the
// separator restores the text.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1) {
    parts.push_back(text.substr(start, at - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

// CR counts as blank because the files are split at line feeds alone. A string of blanks gives an
// empty one; in " ab " the kept part runs from position 1 to 2, so its length is 2 - 1 + 1.
std::string Trim(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// Data lines of a tab-separated file of ours; '#' starts a comment line.
std::vector<std::vector<std::string>> ReadTable(const std::string& name) {
  std::vector<std::vector<std::string>> rows;
  for (const std::string& line : Split(ReadFile(std::string(MIREL_SOURCE_DIR) + "/tests/unit/text/" + name), '\n')) {
    if (line.empty() || line[0] == '#') continue;
    rows.push_back(Split(line, '\t'));
  }
  return rows;
}

std::u16string FromUtf8(const std::string& bytes) { return ConvertUtf8ToWide(bytes.data(), bytes.size()); }

std::size_t Replacements(const std::u16string& units) { return std::count(units.begin(), units.end(), u'\xFFFD'); }

// ASCII bytes are never taken into a sequence, so they all come out in order.
std::u16string AsciiOf(const std::u16string& units) {
  std::u16string out;
  std::copy_if(units.begin(), units.end(), std::back_inserter(out), [](char16_t u) { return u < 0x80; });
  return out;
}

const std::string kStressDir = std::string(MIREL_SHARED_DIR) + "/peer-suites/utf8/";

// ICU decides which lines are malformed; the table says how many U+FFFD each of those has to give.
TEST(Utf8StressFile, EachLineConvertsByTheRules) {
  if (const std::string why = mirel_test::MissingPeerSuite(kStressDir); !why.empty()) GTEST_SKIP() << why;
  const std::string file = ReadFile(kStressDir + "UTF-8-test.txt");
  ASSERT_GT(file.size(), 20000u) << "missing " << kStressDir;

  std::map<std::size_t, std::vector<std::string>> expected;  // line number -> section, count, reason
  for (auto& row : ReadTable("utf8_stress_expected.tsv")) {
    ASSERT_EQ(row.size(), 4u);
    expected[std::stoul(row[0])] = {row[1], row[2], row[3]};
  }

  const std::vector<std::string> lines = Split(file, '\n');
  // Matches a section number at the start of a line, so "3.1.2  text" sets the section to 3.1.2.
  // Lines without one keep the section of the last heading.
  const std::regex heading(R"(^(\d+(\.\d+)*)\s)");
  std::string section = "0";
  std::size_t malformed = 0;
  std::u16string joined;
  for (std::size_t number = 1; number <= lines.size(); ++number) {
    const std::string& line = lines[number - 1];
    std::smatch m;
    if (std::regex_search(line, m, heading)) section = m[1];
    SCOPED_TRACE(testing::Message() << "line " << number << " (" << section << ")");

    const std::u16string got = FromUtf8(line);
    // No real count is -1, so a helper that left it unset would not pass the line off as valid.
    int32_t icu_substitutions = -1;
    const std::u16string icu = text_test::IcuUtf8ToWide(line, &icu_substitutions);
    // Holds for malformed lines too: the number of replacements may differ from ICU's, the ASCII
    // text around them may not.
    EXPECT_EQ(AsciiOf(got), AsciiOf(icu));
    if (icu_substitutions == 0) {
      EXPECT_EQ(expected.count(number), 0u) << "valid line listed as malformed";
      EXPECT_EQ(Hex(got), Hex(icu));
      EXPECT_EQ(ConvertWideToUtf8(got), line);
    } else {
      ++malformed;
      const auto it = expected.find(number);
      if (it == expected.end()) {
        ADD_FAILURE() << "malformed line without an expected count";
      } else {
        SCOPED_TRACE(it->second[2]);
        EXPECT_EQ(it->second[0], section);
        EXPECT_EQ(Replacements(got), std::stoul(it->second[1]));
      }
    }
    // Puts back the line feeds that Split removed, one between two lines and none after the last.
    if (number > 1) joined.push_back(u'\n');
    joined += got;
  }
  // Valid lines in the table and malformed lines missing from it fail above; equal counts also
  // rule out rows for line numbers past the end of the file.
  EXPECT_EQ(malformed, expected.size());
  // Sequences never reach across a line feed, so the whole file is its lines joined.
  EXPECT_TRUE(FromUtf8(file) == joined);
}

// `num:valid:text`, `num:valid hex:bytes`, `num:invalid hex:bytes:skipping:replacing`.
TEST(Utf8TestsFile, ValidLinesRoundTripAndInvalidOnesAreReplacedByTheRules) {
  if (const std::string why = mirel_test::MissingPeerSuite(kStressDir); !why.empty()) GTEST_SKIP() << why;
  const std::string file = ReadFile(kStressDir + "utf8tests.txt");
  ASSERT_GT(file.size(), 10000u) << "missing " << kStressDir;

  std::map<std::string, std::vector<std::string>> ours;  // number -> expected hex, reason
  for (auto& row : ReadTable("utf8tests_expected.tsv")) {
    ASSERT_EQ(row.size(), 3u);
    // Keyed by test number; an entry here overrides the expectation printed in the public file.
    ours[row[0]] = {row[1], row[2]};
  }

  std::size_t valid = 0;
  std::size_t invalid = 0;
  std::size_t used = 0;
  for (const std::string& raw : Split(file, '\n')) {
    const std::string line = Trim(raw);
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields = Split(line, ':');
    for (auto& f : fields) f = Trim(f);
    ASSERT_GE(fields.size(), 3u) << line;
    SCOPED_TRACE(line);

    const std::string& kind = fields[1];
    // The kind "valid" gives its text literally, the two other kinds give bytes in hex.
    const std::string input = kind == "valid" ? fields[2] : text_test::PackedBytes(fields[2]);
    const std::u16string got = FromUtf8(input);
    if (kind == "valid" || kind == "valid hex") {
      ++valid;
      int32_t substitutions = -1;
      EXPECT_EQ(Hex(got), Hex(text_test::IcuUtf8ToWide(input, &substitutions)));
      EXPECT_EQ(substitutions, 0);
      EXPECT_EQ(Hex(ConvertWideToUtf8(got)), Hex(input));
      continue;
    }
    ASSERT_EQ(kind, "invalid hex");
    ASSERT_EQ(fields.size(), 5u);
    ++invalid;
    // The fifth field is the result with replacement; the fourth, with skipping, is not used here.
    // The word "nothing" stands for an empty result.
    std::string want = fields[4] == "nothing" ? "" : text_test::PackedBytes(fields[4]);
    const auto it = ours.find(fields[0]);
    if (it != ours.end()) {
      ++used;
      SCOPED_TRACE(it->second[1]);
      want = text_test::Bytes(it->second[0]);
    }
    // The expected text is valid UTF-8 (U+FFFD included), so ICU gives its UTF-16.
    EXPECT_EQ(Hex(got), Hex(text_test::IcuUtf8ToWide(want)));
    // The way back gives the expected text and not the input, because malformed bytes are already
    // U+FFFD in got.
    EXPECT_EQ(Hex(ConvertWideToUtf8(got)), Hex(want));
  }
  // All lines of the pinned copy were read.
  EXPECT_EQ(valid, 77u);
  EXPECT_EQ(invalid, 145u);
  EXPECT_EQ(used, ours.size()) << "an expected result names no line of the file";
}

}  // namespace
