// The JSONTestSuite files through an update. Each row of the recorded table says
// what RapidJSON's default (recursive) parser does with a file; the update must
// accept exactly the same texts and report the same errors at the same places.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "gpu/unsupported_vga_list.h"
#include "gpu/vga_list_json.h"
#include "peer_suite.h"

namespace {

using mirel::KeywordList;
using mirel::UnsupportedVgaList;
using mirel::VgaListUpdate;

const std::string kSuiteDir = std::string(MIREL_SHARED_DIR) + "/peer-suites/JSONTestSuite/";

struct Row {
  std::string file;
  char expected_by_suite;  // y, n or i
  std::string result;      // ok, error or crash
  std::string error_code;
  std::string error_offset;
  std::string root_type;
  std::string elements;
};

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
  return fields;
}

std::vector<Row> ReadDetailTable() {
  std::ifstream in(kSuiteDir + "rapidjson-detail.tsv");
  std::vector<Row> rows;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    const std::vector<std::string> f = SplitTabs(line);
    if (f.size() < 8) continue;
    rows.push_back({f[0], f[1][0], f[2], f[3], f[4], f[6], f[7]});
  }
  return rows;
}

// What a host passes: the file's bytes up to the first NUL.
std::string ReadAsCString(const std::string& file, bool* ok) {
  std::ifstream in(kSuiteDir + "test_parsing/" + file, std::ios::binary);
  *ok = static_cast<bool>(in);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return bytes.substr(0, bytes.find('\0'));
}

TEST(JsonTestSuite, UpdateAcceptsWhatTheDefaultParserAcceptsAndReplacesOnlyForArrays) {
  if (const std::string why = mirel_test::MissingPeerSuite(kSuiteDir); !why.empty()) GTEST_SKIP() << why;
  const std::vector<Row> rows = ReadDetailTable();
  ASSERT_EQ(rows.size(), 318u) << "suite table not found under " << kSuiteDir;
  const KeywordList before{u"before"};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    bool readable = false;
    const std::string text = ReadAsCString(row.file, &readable);
    ASSERT_TRUE(readable);

    UnsupportedVgaList list;
    ASSERT_EQ(list.Update(R"(["before"])"), VgaListUpdate::kReplaced);
    const VgaListUpdate outcome = list.Update(text.c_str());
    const KeywordList after = list.Snapshot();

    const bool accepted = row.result == "ok";
    EXPECT_EQ(outcome != VgaListUpdate::kParseError, accepted);
    const bool replace = accepted && row.root_type == "array" && std::atoi(row.elements.c_str()) >= 1;
    if (replace) {
      EXPECT_EQ(outcome, VgaListUpdate::kReplaced);
      EXPECT_EQ(after.size(), static_cast<std::size_t>(std::atoi(row.elements.c_str())));
    } else {
      EXPECT_EQ(after, before);
    }
    if (row.expected_by_suite == 'n') {
      EXPECT_EQ(after, before);
    }

    // Same error at the same place as the recursive parser (the two that crashed
    // it were measured where it survived). A lone ']' is the one text the
    // iterative parser names differently: "document empty" for "invalid value".
    if (!accepted) {
      KeywordList untouched;
      mirel::KeywordTextDetails details;
      ASSERT_EQ(mirel::BuildKeywordList(text.c_str(), untouched, &details), VgaListUpdate::kParseError);
      if (row.file != "n_structure_end_array.json") {
        EXPECT_EQ(std::to_string(details.error), row.error_code);
      }
      EXPECT_EQ(std::to_string(details.error_offset), row.error_offset);
    }
  }
}

}  // namespace
