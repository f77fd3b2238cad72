// mirelprobe's exit statuses, one table for the --json kind, the help, the schema and the
// README; and the one text each memory size, LUID and HRESULT is written as.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "exit_status.h"
#include "hresult_names.h"
#include "mirelprobe_schema_text.h"
#include "options.h"
#include "text_format.h"

using namespace mirelprobe;

namespace {

// The README's exit-status table: "| 4 | `snapshot` | meaning |" rows, in order.
std::vector<std::string> ReadmeStatusRows() {
  // A README that cannot be opened yields no lines and so no rows; the caller's count check is
  // what then fails.
  std::ifstream in(MIRELPROBE_README);
  std::vector<std::string> rows;
  std::string line;
  bool inTable = false;
  while (std::getline(in, line)) {
    if (line == "| status | kind | meaning |") {
      inTable = true;
    } else if (inTable && line.rfind("| ", 0) == 0) {
      // The rule under the header ("| --- ...") starts with "| " too; kept, it would shift the
      // rows by one against kExitStatuses.
      if (line.rfind("| ---", 0) != 0) rows.push_back(line);
    } else if (inTable) {
      // The first line that is no row ends the table, so a later table in the README adds nothing.
      break;
    }
  }
  return rows;
}

}  // namespace

TEST(MirelprobeExitStatus, TheTableGivesTheKindTheHelpAndTheReadme) {
  const std::vector<std::string> readme = ReadmeStatusRows();
  const std::string help = HelpText(false);
  // Fatal, because the loop indexes readme by the table's position; fewer rows would be read past
  // their end.
  ASSERT_EQ(readme.size(), std::size(kExitStatuses)) << "the README's exit-status table";
  std::set<std::string> names;
  for (std::size_t i = 0; i < std::size(kExitStatuses); ++i) {
    const ExitStatusRow& row = kExitStatuses[i];
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(names.insert(row.name).second) << "a kind named twice";
    EXPECT_STREQ(ExitStatusName(row.status), row.name);
    const std::string number = std::to_string(row.status);
    EXPECT_EQ(readme[i], "| " + number + " | `" + row.name + "` | " + row.help + " |");
    // The number is set right in four columns: 4 becomes "   4" and 16 becomes "  16". The line
    // feeds at both ends make the match a whole line. A number of more than four characters would
    // wrap the unsigned subtraction.
    const std::string helpLine = "\n" + std::string(4 - number.size(), ' ') + number + " " + row.help + "\n";
    EXPECT_NE(help.find(helpLine), std::string::npos) << help;
  }
}

// The schema names each error's kind with its status ("4: ..."): the table's.
TEST(MirelprobeExitStatus, TheSchemasKindsAreTheTables) {
  rapidjson::Document schema;
  schema.Parse(kMirelprobeSchema);
  ASSERT_FALSE(schema.HasParseError());
  const auto& kinds = schema["definitions"]["error"]["properties"]["error"]["properties"]["kind"]["oneOf"];
  ASSERT_TRUE(kinds.IsArray());
  // An empty list would pass the loop below without one comparison.
  ASSERT_FALSE(kinds.Empty());
  for (const auto& kind : kinds.GetArray()) {
    const std::string name = kind["enum"][0].GetString();
    SCOPED_TRACE(name);
    const std::string description = kind["description"].GetString();
    // std::stoi stops at the colon, so "4: ..." gives 4. It also accepts "04: " or a leading
    // space; the comparison with the rebuilt prefix refuses those.
    const int status = std::stoi(description);
    EXPECT_EQ(description.rfind(std::to_string(status) + ": ", 0), 0u) << description;
    EXPECT_EQ(name, ExitStatusName(status));
  }
}

TEST(MirelprobeExitStatus, NamesOfKnownAndUnknownStatuses) {
  // -1 stands for a status without a row of its own: it gets "internal", not a null pointer.
  const struct {
    int status;
    const char* name;
  } cases[] = {
      {0, "ok"}, {2, "usage"}, {7, "output-file"}, {16, "recorded-differs"}, {17, "what-if"}, {18, "internal"}, {-1, "internal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    EXPECT_STREQ(ExitStatusName(c.status), c.name);
  }
}

TEST(MirelprobeText, MemorySizesAreCutNeverRounded) {
  // The values sit on both sides of a unit. 1048575 bytes is 0.99999 MiB and gives 0.9, where
  // rounding would claim 1.0. The fraction is left out only for whole MiB, so 4294967296 gives
  // "4096 MiB" and one byte more "4096.0 MiB".
  const struct {
    const char* name;
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {"none", 0, "0"},
      {"one byte", 1, "0.0 MiB"},
      {"a byte short of 1 MiB", 1048575, "0.9 MiB"},
      {"whole MiB", 268435456, "256 MiB"},
      {"a half", 1572864, "1.5 MiB"},
      {"a byte short of 4 GiB", 4294967295u, "4095.9 MiB"},
      {"4 GiB", 4294967296u, "4096 MiB"},
      {"a byte past 4 GiB", 4294967297u, "4096.0 MiB"},
      {"the largest size", UINT64_MAX, "17592186044415.9 MiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MemoryText(c.bytes), c.text);
  }
}

TEST(MirelprobeText, LuidsAndHresults) {
  // The high half comes first and is signed: -1 must print as its 32 bits, FFFFFFFF, without a
  // minus sign. Both halves are filled to eight digits.
  EXPECT_EQ(LuidText(0, 0x1000), "0x00000000:0x00001000");
  EXPECT_EQ(LuidText(-1, 0xFFFFFFFFu), "0xFFFFFFFF:0xFFFFFFFF");
  EXPECT_EQ(LuidText(0x12, 0xABCDEF01u), "0x00000012:0xABCDEF01");
  EXPECT_EQ(HresultText(static_cast<std::int32_t>(0x887A0004u)), "0x887A0004 DXGI_ERROR_UNSUPPORTED");
  // A code without a known name is written as its digits alone, with no trailing space.
  EXPECT_EQ(HresultText(static_cast<std::int32_t>(0x887A00FFu)), "0x887A00FF");
}

TEST(MirelprobeText, PaddingCountsCharactersNotBytes) {
  EXPECT_EQ(Padded("ok", 5), "ok   ");
  // The text is five bytes but three characters, so two spaces are still due; a count of bytes
  // would add none.
  EXPECT_EQ(Padded("\xC3\xA9t\xC3\xA9", 5), "\xC3\xA9t\xC3\xA9  ");
  // Text wider than the column is returned whole, not cut.
  EXPECT_EQ(Padded("longer", 3), "longer");
  EXPECT_EQ(ToolLine("a"), "mirelprobe: a\n");
}
