// mirelprobe natively: what a replay reports for the committed snapshots, what
// a keyword file changes, and a clear one-line error for every bad input.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "alloc_fail.h"
#include "diagnostics/text_convert.h"
#include "exit_status.h"
#include "explain.h"
#include "hresult_names.h"
#include "list_warnings.h"
#include "report.h"
#include "run.h"
#include "schema_check.h"
#include "snapshot.h"
#include "tool_run.h"
#include "tool_test.h"

namespace fs = std::filesystem;
using namespace mirelprobe;

namespace {

// The macro has to expand to a string literal, because a later test joins it to
// "/nvidia-first.json" by placing the two literals side by side. The folder is also walked as it
// stands: one test demands a case for each file in it, another counts its files.
const fs::path kSnapshots = MIRELPROBE_SNAPSHOTS;

using RunResult = mirel_test::ToolRun;
using mirel_test::ReadAll;
using mirel_test::RunTool;
using mirel_test::TempDir;

// Counts newline characters, not pieces of text: "a\nb" gives 1 and "a" gives 0. A check for
// exactly one line therefore also demands that the message ends its line.
std::size_t Lines(const std::string& s) {
  std::size_t n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

// Lines of standard error other than the keyword list's warnings.
std::size_t ErrorLines(const std::string& err) {
  // Unlike Lines, this counts a last line that has no newline, and an empty line counts as an
  // error line too. It serves runs with --keywords, where warnings about the list may share
  // standard error with the one error that the test wants.
  std::size_t n = 0, at = 0;
  while (at < err.size()) {
    std::size_t end = err.find('\n', at);
    if (end == std::string::npos) end = err.size();
    // The 21 is the length of the prefix literal, its last blank included, and must change
    // together with it. compare stops at the end of the text, and for a line shorter than the
    // prefix it takes in the newline, so such a line simply compares unequal and is counted.
    n += err.compare(at, 21, "mirelprobe: warning: ") != 0;
    at = end + 1;
  }
  return n;
}

std::string Snapshot(const std::string& name) { return (kSnapshots / name).string(); }

// Fixes the last argument for the whole file. The definition picks the part of the schema the text
// has to meet, such as "report", "batch", "error" or "snapshot". Callers that want the check and
// not the content drop the returned document.
rapidjson::Document Validated(const char* definition, const std::string& json) {
  return mirel_test::Validated(definition, json, "native");
}

// The --json report, parsed; fails the test when it is not a report as the schema has it.
rapidjson::Document JsonReportOf(const RunResult& r) {
  rapidjson::Document doc = Validated("report", r.out);
  // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and so do not
  // compile in a function that returns one. The caller goes on with the document after a failure
  // here.
  EXPECT_TRUE(doc.IsObject());
  return doc;
}

// Every line of a human report fits the width (--width 80, the help by itself).
void ExpectFitsColumns(const std::string& text, std::size_t width = 80) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::size_t columns = 0;
    // A byte of the form 10xxxxxx continues a UTF-8 character, so leaving those out counts
    // characters: "\xC3\x84md" has four bytes and three columns. The cast keeps the test of the
    // high bits independent of whether char is signed.
    for (std::size_t i = start; i < end; ++i) columns += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    EXPECT_LE(columns, width) << text.substr(start, end - start);
    // The test for an empty line must come first. For an empty line text[end - 1] would be the
    // newline before it, and for an empty first line it would lie before the start of the text.
    EXPECT_TRUE(end == start || text[end - 1] != ' ') << "trailing blank: " << text.substr(start, end - start);
    start = end + 1;
  }
}

// Keeps the order of the report, and the callers compare whole vectors, so a case that expects two
// rules also fixes which one is given first.
std::vector<std::string> UnsupportedRules(const rapidjson::Document& doc) {
  std::vector<std::string> rules;
  for (const auto& r : doc["reasons"]["unsupported"].GetArray()) rules.push_back(r["rule"].GetString());
  return rules;
}

// Looks for a part of the text and not the whole, so the notes can be reworded around the phrase a
// case depends on. Where no note is expected a case gives an empty phrase, and the caller must
// skip the call then, since an empty phrase is found in whatever note comes first.
bool AnyNoteHas(const rapidjson::Document& doc, const std::string& part) {
  for (const auto& n : doc["notes"].GetArray()) {
    if (std::string(n["text"].GetString()).find(part) != std::string::npos) return true;
  }
  return false;
}

// The two answers are separate columns because neither follows from the other:
// keyword-second-adapter.json is discrete and unsupported at once. The rules are a vector since
// several can hold for one machine, as the software adapter shows with two, and an answer of no
// still has an entry of its own, "none" or "factory-error".
struct SnapshotCase {
  const char* file;
  bool discrete;
  bool unsupported;
  std::optional<std::string> name;  // nullopt: not written
  const char* discreteRule;
  std::vector<std::string> unsupportedRules;
  const char* note;  // a note that must be there, or ""
};

}  // namespace

TEST(MirelprobeReplay, CommittedSnapshotsGiveTheProbesVerdictAndReasons) {
  // The names are expected in lower case for ASCII letters only: in non-ascii-capitals.json the
  // two capitals beyond ASCII stay as they are while the rest is lowered. A row may differ from
  // its neighbour in one point that matters: without adapters the machine is unsupported, but
  // after a factory failure it is not, although neither writes a name.
  const std::vector<SnapshotCase> cases = {
      {"nvidia-first.json", true, false, "nvidia geforce gtx 1650", "keyword", {"none"}, "count only at index 0"},
      {"amd-radeon.json", true, false, "amd radeon(tm) graphics", "keyword", {"none"}, ""},
      {"hybrid-intel-nvidia.json", false, false, "intel(r) uhd graphics 630", "no-keyword", {"none"},
       "only the first adapter decides"},
      {"software-adapter.json", false, true, "microsoft basic render driver", "no-keyword",
       {"software-adapter", "microsoft-prefix"}, ""},
      {"remote-display.json", false, false, "remote display adapter (microsoft)", "no-keyword", {"none"},
       "does not start with it"},
      {"g41-express.json", false, true, "intel(r) g41 express chipset", "no-keyword", {"keyword"},
       "only the keyword list marks the first adapter"},
      {"keyword-second-adapter.json", true, true, "nvidia geforce rtx 3060", "keyword", {"keyword"},
       "not from the first adapter"},
      {"no-adapter.json", false, true, std::nullopt, "no-adapter", {"no-adapter"}, ""},
      {"factory-failure.json", false, false, std::nullopt, "factory-error", {"factory-error"},
       "unlike a machine without adapters"},
      {"desc-failure-first.json", false, true, "microsoft basic render driver", "no-keyword", {"microsoft-prefix"},
       "are not tested on it"},
      {"non-ascii-capitals.json", true, false, "\xC3\x84md radeon \xC3\x9Cnit", "keyword", {"none"}, ""},
      {"exception.json", false, true, "<unknown>", "exception", {"exception"}, ""},
  };
  // Filled while the cases run and compared with the folder after the loop, so that a snapshot
  // added without a case fails the test and does not go unchecked.
  std::set<std::string> covered;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    covered.insert(c.file);
    const RunResult r = RunTool({"--replay", Snapshot(c.file), "--json"});
    ASSERT_EQ(r.status, kExitOk) << r.err;
    // The marker text, not an empty string, is what has to be there. A successful run must leave
    // the error text as it was handed in and not merely clear it.
    EXPECT_EQ(r.err, "sentinel");
    const rapidjson::Document doc = JsonReportOf(r);
    const auto& v = doc["verdict"];
    EXPECT_EQ(v["discrete"].GetBool(), c.discrete);
    EXPECT_EQ(v["unsupported"].GetBool(), c.unsupported);
    // A name that was never written must be null in the JSON, which is a different answer from a
    // written name such as "<unknown>". The ASSERT on the type comes first because GetString may
    // not be called on a value that is not a string.
    if (c.name) {
      ASSERT_TRUE(v["name"].IsString());
      EXPECT_EQ(v["name"].GetString(), *c.name);
    } else {
      EXPECT_TRUE(v["name"].IsNull());
    }
    EXPECT_STREQ(doc["mode"].GetString(), "replay");
    // No DLL takes part in a replay, and the report then has to say that verdict and assessment
    // agree.
    EXPECT_TRUE(doc["agree"].GetBool());
    EXPECT_STREQ(doc["reasons"]["discrete"]["rule"].GetString(), c.discreteRule);
    EXPECT_EQ(UnsupportedRules(doc), c.unsupportedRules);
    // A row that expects no note holds "", whose first character is the terminator, so the check
    // is skipped. It does not mean that the report must be without notes.
    if (*c.note) {
      EXPECT_TRUE(AnyNoteHas(doc, c.note)) << r.out;
    }

    // The human report states the same three answers.
    const RunResult human = RunTool({"--replay", Snapshot(c.file), "--width", "80"});
    ASSERT_EQ(human.status, kExitOk);
    // The searches include the two leading blanks, the padding and the newline. That fixes the
    // column of the answers and also shows that nothing follows "yes" or "no" on the line.
    EXPECT_NE(human.out.find(std::string("  discrete      ") + (c.discrete ? "yes" : "no") + "\n"), std::string::npos);
    EXPECT_NE(human.out.find(std::string("  unsupported   ") + (c.unsupported ? "yes" : "no") + "\n"),
              std::string::npos);
    EXPECT_NE(human.out.find("  name          " + (c.name ? "\"" + *c.name + "\"" : "(not written)") + "\n"),
              std::string::npos)
        << human.out;
    ExpectFitsColumns(human.out);
    EXPECT_EQ(human.out.find("assessment code"), std::string::npos) << "said once, in --help";
    // Comparing two positions does more than a search would: when the report has a factory line,
    // the first of them must hold the same text as the JSON and end right after it, unbroken at 80
    // columns. When it has none, both searches give npos and the check holds as well.
    EXPECT_EQ(human.out.find("  factory: " + std::string(doc["reasons"]["factory"]["text"].GetString()) + "\n"),
              human.out.find("  factory: "));

    // The summary says the same on one line, and a --json report replays like the snapshot.
    const RunResult summary = RunTool({"--replay", Snapshot(c.file), "--summary"});
    EXPECT_EQ(summary.status, kExitOk);
    // The whole output is compared, so the summary is one line with nothing before or after it.
    // The closing words belong to inputs that carry no recorded verdict; a replayed report of the
    // DLL ends in a headline about its recorded verdict instead.
    EXPECT_EQ(summary.out, std::string("discrete ") + (c.discrete ? "yes" : "no") + ", unsupported " +
                               (c.unsupported ? "yes" : "no") + ", name " +
                               (c.name ? "\"" + *c.name + "\"" : "(not written)") + ", no second opinion recorded\n");
    TempDir dir("test");
    // Feeds the JSON report back in as the machine to replay. The four members compared below have
    // to come out equal, so a report must carry enough of the machine to be judged again and to
    // give the same adapters, reasons and notes.
    const RunResult again = RunTool({"--replay", dir.Write("report.json", r.out), "--json"});
    ASSERT_EQ(again.status, kExitOk) << again.err;
    const rapidjson::Document replayed = JsonReportOf(again);
    EXPECT_TRUE(replayed["verdict"] == doc["verdict"]);
    EXPECT_TRUE(replayed["reasons"] == doc["reasons"]);
    EXPECT_TRUE(replayed["adapters"] == doc["adapters"]);
    EXPECT_TRUE(replayed["notes"] == doc["notes"]);
  }
  // The check in the other direction: the loop above proves that each case has a file, this one
  // that each file has a case.
  for (const auto& entry : fs::directory_iterator(kSnapshots)) {
    EXPECT_TRUE(covered.count(entry.path().filename().string())) << "no case for " << entry.path();
  }
}

// The file's list takes the place of the built-in one and is not added to it. g41-express.json is
// unsupported by the built-in "g41", and with ["zzz"] it must come out supported, without a
// keyword reason.
TEST(MirelprobeReplay, KeywordFileReplacesTheListForTheAssessment) {
  struct Case {
    const char* name;
    const char* keywords;
    const char* snapshot;
    bool unsupported;
    const char* keyword;  // the matching keyword, or null for none
    // Places count from 1 and adapters from 0. In ["q35", "gtx"] the match is "gtx" at place 2,
    // found on the second adapter, which is number 1. Rows without a match hold zeros here that
    // are never compared.
    int place;
    int adapter;
    const char* note;
  };
  // An empty keyword occurs in each name, so ["zzz", ""] hits at place 2 once "zzz" has failed,
  // and the number 7 is treated like an empty string. Capitals miss because the name is lowered
  // and the keyword is not. In the last row the software adapter makes the machine unsupported by
  // its own rules, so even an empty keyword gives no keyword reason.
  const Case cases[] = {
      {"built-ins gone", R"(["zzz"])", "g41-express.json", false, nullptr, 0, 0, ""},
      {"only the second adapter", R"(["q35", "gtx"])", "hybrid-intel-nvidia.json", true, "gtx", 2, 1,
       "not from the first adapter"},
      {"capitals never match", R"(["NVIDIA"])", "nvidia-first.json", false, nullptr, 0, 0, "has capital letters"},
      {"empty keyword matches all", R"(["zzz", ""])", "nvidia-first.json", true, "", 2, 0, "is empty"},
      {"non-string is empty", R"(["zzz", 7])", "amd-radeon.json", true, "", 2, 0, "is a number"},
      {"escaped NUL cuts", R"(["radeon\u0000zzz"])", "amd-radeon.json", true, "radeon", 1, 0, "escaped NUL"},
      {"escape decoded", R"(["\u00c4md"])", "non-ascii-capitals.json", true, "\xC3\x84md", 1, 0, ""},
      {"software first skips the search", R"([""])", "software-adapter.json", true, nullptr, 0, 0, ""},
  };
  TempDir dir("test");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.Write("keywords.json", c.keywords);
    const RunResult r = RunTool({"--replay", Snapshot(c.snapshot), "--keywords", file, "--json"});
    ASSERT_EQ(r.status, kExitOk) << r.err;
    const rapidjson::Document doc = JsonReportOf(r);
    EXPECT_EQ(doc["verdict"]["unsupported"].GetBool(), c.unsupported);
    EXPECT_STREQ(doc["keywords"]["source"].GetString(), "file");
    // Points into doc, which therefore has to live as long as it is used. It stays null when no
    // reason has the keyword rule, and that is a result of its own: a machine can be unsupported
    // for other reasons.
    const rapidjson::Value* hit = nullptr;
    for (const auto& reason : doc["reasons"]["unsupported"].GetArray()) {
      if (std::string(reason["rule"].GetString()) == "keyword") hit = &reason;
    }
    // Null means that no keyword may match, while "" is a real match of the empty keyword. Testing
    // the pointer and not the first character keeps the two apart.
    if (c.keyword) {
      ASSERT_NE(hit, nullptr) << r.out;
      EXPECT_EQ((*hit)["keyword"].GetString(), std::string(c.keyword));
      EXPECT_EQ((*hit)["place"].GetInt(), c.place);
      EXPECT_EQ((*hit)["adapter"].GetInt(), c.adapter);
    } else {
      EXPECT_EQ(hit, nullptr) << r.out;
    }
    if (*c.note) {
      EXPECT_TRUE(AnyNoteHas(doc, c.note)) << r.out;
    }
  }
}

TEST(MirelprobeReplay, UnusableKeywordTextSaysWhyTheDllWouldIgnoreIt) {
  struct Case {
    const char* name;
    // A std::string and not a C string, because several rows contain NUL bytes. Those rows pass
    // their length as well, since the constructor from a plain literal would stop at the first
    // NUL.
    std::string text;
    // Part of the message, with the position where it matters. Line and column start at 1 and the
    // offset at 0, so the stray bracket in ["x",] is at offset 5 and column 6.
    const char* says;
  };
  // Columns count characters while offsets count bytes. In the row with the error on a later line
  // the third line starts at offset 11 and the stray x is at offset 19, nine bytes in, but the
  // two-byte letter before it counts once, which gives column 8. A single NUL in front is not
  // enough to call a text UTF-16: "\0[\"x\"]" is reported as empty, since a NUL ends the text.
  const Case cases[] = {
      {"trailing comma", R"(["x",])", "not valid JSON: Invalid value. (at line 1, column 6, offset 5)"},
      {"comment", R"(["x"] // c)",
       "not valid JSON: The document root must not be followed by other values. (at line 1, column 7, offset 6)"},
      {"two arrays", R"(["x"]["y"])", "followed by other values. (at line 1, column 6, offset 5)"},
      {"error on a later line", "[\n  \"\xC3\x84x\",\n  \"\xC3\x84y\" x]", "(at line 3, column 8, offset 19)"},
      {"empty text", "", "not valid JSON: The document is empty. (at line 1, column 1, offset 0)"},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF[\"x\"]", "starts with a UTF-8 byte-order mark (EF BB BF)"},
      {"UTF-16 LE with BOM", std::string("\xFF\xFE[\0\"\0x\0\"\0]\0", 12), "UTF-16 little-endian (byte-order mark FF FE)"},
      {"UTF-16 BE with BOM", std::string("\xFE\xFF\0[\0\"\0x\0\"\0]", 12), "UTF-16 big-endian (byte-order mark FE FF)"},
      {"UTF-16 LE without BOM", std::string("[\0\"\0x\0\"\0]\0", 10), "UTF-16 little-endian (a NUL byte after"},
      {"UTF-16 BE without BOM", std::string("\0[\0\"\0x\0\"\0]", 10), "UTF-16 big-endian (a NUL byte before"},
      {"a NUL first is not UTF-16", std::string("\0[\"x\"]", 6), "this text: not valid JSON: The document is empty."},
      {"lone high surrogate", R"(["\ud800"])", "The surrogate pair in string is invalid."},
      {"leading zero in an ignored element", R"(["x", 01])", "not valid JSON"},
      {"object", R"({"list": ["x"]})", "root is not an array (it is an object)"},
      {"bare string", R"("x")", "root is not an array (it is a string)"},
      {"empty array", " [ ]\r\n", "empty array"},
      {"NUL ends the text", std::string("[\0\"x\"]", 6), "the NUL byte at offset 1"},
      // As deep as the tool reads: the DLL's own parse decides (deeper: the tool's limit, status 15).
      {"brackets as deep as read", std::string(32, '['), "not valid JSON: Invalid value. (at line 1, column 33, offset 32)"},
  };
  TempDir dir("test");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.Write("keywords.json", c.text);
    const RunResult r = RunTool({"--replay", Snapshot("nvidia-first.json"), "--keywords", file});
    // A list that cannot be used ends the run before a report is made: standard output stays
    // untouched and standard error gets one line, with a status of its own that differs from the
    // one for a keyword file that cannot be read.
    EXPECT_EQ(r.status, kExitKeywords);
    EXPECT_EQ(r.out, "sentinel");
    EXPECT_NE(r.err.find("UpdateUnsupportVGA would ignore this text: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(Lines(r.err), 1u) << r.err;
  }
}

TEST(MirelprobeReplay, BadFilesGetOneLineAndTheirOwnStatus) {
  TempDir dir("test");
  const std::string good = Snapshot("nvidia-first.json");
  // A valid beginning without the closing brace. Each row adds the remaining members and the brace
  // itself, so that the one thing wrong with the snapshot is what the row names.
  const std::string head = R"({"format": "mirelprobe-snapshot", "version": 1, )";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  // The files are written while this table is built, before the first run. The row for the empty
  // folder uses the comma operator to create it and then pass its path. Sizes sit just past the
  // limits: one byte over 1 MiB and 16 MiB, and 129 units against 128. The 500000 brackets stay
  // below the size limit, so the nesting limit has to stop them, at the 33rd bracket, which is
  // offset 32.
  const std::vector<Case> cases = {
      {"missing snapshot", {"--replay", dir.Path("none.json")}, kExitSnapshot, "cannot open"},
      {"keyword file is a folder", {"--replay", good, "--keywords", dir.Path("")}, kExitKeywordFile,
       "is a folder, not a file"},
      {"folder without snapshots",
       {"--replay", (fs::create_directories(dir.Path("empty")), dir.Path("empty"))}, kExitSnapshot,
       "empty: no snapshots (*.json) in this folder"},
      {"huge snapshot", {"--replay", dir.Write("huge.json", std::string((1u << 20) + 1, ' '))}, kExitSnapshot,
       "larger than 1 MiB, mirelprobe's own limit for a snapshot"},
      {"empty snapshot", {"--replay", dir.Write("e.json", "")}, kExitSnapshot, "not valid JSON"},
      {"deep snapshot", {"--replay", dir.Write("d.json", std::string(500000, '['))}, kExitSnapshot,
       "nested deeper than 32 arrays and objects (at line 1, column 33, offset 32)"},
      {"not an object", {"--replay", dir.Write("a.json", "[]")}, kExitSnapshot, "root: expected an object"},
      {"other format", {"--replay", dir.Write("f.json", R"({"format": "x", "version": 1, "adapters": []})")},
       kExitSnapshot, "neither a mirelprobe snapshot nor a --json report"},
      {"newer version", {"--replay", dir.Write("v.json", R"({"format": "mirelprobe-snapshot", "version": 2})")},
       kExitSnapshot, "version: 2 is not the version"},
      {"no adapters", {"--replay", dir.Write("n.json", head + "\"x\": 1}")}, kExitSnapshot, "adapters: expected"},
      {"no description",
       {"--replay", dir.Write("nd.json", head + R"("adapters": [{"index": 0, "vendorId": 1, "deviceId": 2}]})")},
       kExitSnapshot, "adapters[0].description: missing"},
      {"bad id",
       {"--replay",
        dir.Write("id.json", head + R"("adapters": [{"index": 0, "description": "a", "vendorId": "0xZZ", "deviceId": 2}]})")},
       kExitSnapshot, "adapters[0].vendorId"},
      {"indexes fall",
       {"--replay", dir.Write("ix.json", head + R"("adapters": [{"index": 1, "description": "a", "vendorId": 1, "deviceId": 2},)"
                                                R"({"index": 0, "description": "b", "vendorId": 1, "deviceId": 2}]})")},
       kExitSnapshot, "adapters[1].index: indexes must rise"},
      {"description too long",
       {"--replay", dir.Write("l.json", head + R"("adapters": [{"index": 0, "description": ")" + std::string(129, 'a') +
                                            R"(", "vendorId": 1, "deviceId": 2}]})")},
       kExitSnapshot, "longer than the 128 UTF-16 units"},
      {"success as a failure code",
       {"--replay", dir.Write("hr.json", head + R"("adapters": [], "descFailures": [{"index": 0, "hr": 0}]})")},
       kExitSnapshot, "descFailures[0].hr: an HRESULT that reports a failure"},
      {"factory failure with adapters",
       {"--replay", dir.Write("fa.json", head + R"("factoryError": "0x80004005", "adapters": [)"
                                                R"({"index": 0, "description": "a", "vendorId": 1, "deviceId": 2}]})")},
       kExitSnapshot, "factoryError: a machine whose factory failed"},
      {"missing keyword file", {"--replay", good, "--keywords", dir.Path("none.json")}, kExitKeywordFile, "cannot open"},
      {"huge keyword file", {"--replay", good, "--keywords", dir.Write("big.json", std::string((16u << 20) + 1, ' '))},
       kExitKeywordFile, "larger than 16 MiB, mirelprobe's own limit for a keyword file (the DLL sets no such limit)"},
      {"no replay here", {}, kExitUsage, "supports --replay and --check-sdk only"},
      {"capture needs Windows", {"--capture", dir.Path("c.json")}, kExitUsage, "--capture needs the Windows build"},
      {"unknown option", {"--replay", good, "--verbose"}, kExitUsage, "unknown option '--verbose'"},
      {"missing value", {"--replay"}, kExitUsage, "option --replay needs a FILE"},
      {"option as value", {"--replay", "--json"}, kExitUsage, "option --replay needs a FILE"},
      {"empty value", {"--replay="}, kExitUsage, "option --replay needs a FILE"},
      {"given twice", {"--replay", good, "--json", "--json"}, kExitUsage, "option --json given twice"},
      {"flag with value", {"--replay", good, "--json=yes"}, kExitUsage, "option --json takes no value"},
      {"positional", {"extra"}, kExitUsage, "unexpected argument 'extra'"},
      {"expect without replay", {"--expect", good}, kExitUsage, "--expect needs --replay"},
      {"summary and json", {"--replay", good, "--summary", "--json"}, kExitUsage, "cannot be combined"},
      {"missing expect file", {"--replay", good, "--expect", dir.Path("none.json")}, kExitExpectFile, "cannot open"},
      {"expect file of another kind", {"--replay", good, "--expect", good}, kExitExpectFile,
       "not a mirelprobe expect file"},
      {"capture and replay", {"--replay", good, "--capture", dir.Path("c.json")}, kExitUsage, "cannot be combined"},
      {"two inputs from standard input", {"--replay", "-", "--keywords", "-"}, kExitUsage,
       "standard input (-) can give one input only, but --keywords and --replay both name it"},
      {"force without a target", {"--replay", good, "--force"}, kExitUsage, "--force needs --capture, --write-expect, --tally, --html or --output"},
      {"check-sdk and replay", {"--replay", good, "--check-sdk"}, kExitUsage, "--check-sdk cannot be combined with --replay"},
      {"an optional FILE is no option", {"--check-sdk", "--keywords", good}, kExitUsage,
       "--check-sdk cannot be combined with --keywords"},
      {"standard input for an output", {"--replay", good, "--write-expect", "-"}, kExitUsage,
       "only --keywords, --replay and --check-sdk read standard input"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = RunTool(c.args);
    EXPECT_EQ(r.status, c.status);
    // Looks at the raw arguments, as the tool must when it cannot make sense of them: {"--replay",
    // "--json"} fails because --json stands where a file belongs, and the error is still given as
    // JSON. "--json=yes" is a different string and leaves standard output untouched.
    if (std::find(c.args.begin(), c.args.end(), "--json") != c.args.end()) {
      Validated("error", r.out);  // under --json the error comes on standard output too
    } else {
      EXPECT_EQ(r.out, "sentinel");
    }
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    // rfind with position 0 tests for a prefix, since it cannot match further on. Together with
    // the line count it proves that the message is one line which opens with the program's name.
    EXPECT_EQ(r.err.rfind("mirelprobe: ", 0), 0u) << r.err;
    EXPECT_EQ(Lines(r.err), 1u) << r.err;
  }
}

// The row with "-h" and an unknown option shows the order: help is answered with status 0 although
// the same command line would otherwise be a usage error.
TEST(MirelprobeReplay, HelpAndVersionWinOverEverythingElse) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--help"}, "Usage: mirelprobe"},
      {{"-h", "--bogus"}, "supports --replay and --check-sdk only"},
      {{"--version"}, "mirelprobe "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const RunResult r = RunTool(c.args);
    EXPECT_EQ(r.status, kExitOk);
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "sentinel");
  }
}

TEST(MirelprobeSnapshot, WritingAndReadingKeepsEveryField) {
  Machine m;
  m.factoryInterface = "IDXGIFactory1";
  m.hasEndResult = true;
  m.enumeration.endResult = static_cast<std::int32_t>(0x80004005u);
  // The quote, the backslash, the newline and the letter beyond ASCII need escaping or encoding in
  // JSON, and the device id is the largest 32-bit value. The indexes go from 0 to 3 with a failed
  // description at 1 between them, so they have to be stored and cannot be taken from the position
  // in the array.
  m.enumeration.records.push_back({0, u"Ab\"\\\n\u00c4", 0x10DE, 0xFFFFFFFF});
  m.enumeration.records.push_back({3, std::u16string(u"x\xD800y"), 0, 0});  // a lone surrogate has no UTF-8 form
  m.enumeration.descFailures.push_back({1, static_cast<std::int32_t>(0x887A0001u)});
  m.windows = {true, 6, 1, 7601};
  m.dllFileVersion = "1.0.0.0";
  m.capturedAt = "2026-12-23T12:00:00Z";
  m.toolVersion = "1.0.0";
  AdapterContext c;
  c.index = 3;
  c.dedicatedVideoMemory = 0xFFFFFFFFFFull;  // beyond 32 bits
  c.sharedSystemMemory = 1;
  // The high half of the LUID is signed and the low half is not. -1 beside 0xFFFFFFFF shows that
  // the two keep their own types through the text.
  c.luidHigh = -1;
  c.luidLow = 0xFFFFFFFFu;
  c.hasDriverVersion = true;
  // The top bit is set, so the value does not fit a signed 64-bit integer. Writer and reader have
  // to treat it as unsigned from end to end.
  c.driverVersion = 0xFFFF000100020003ull;
  AdapterContext failed0;
  // An adapter has either a driver version or the failure that came in its place. This one has the
  // failure and the other the version, so both forms pass through the text.
  failed0.index = 0;
  failed0.hasDriverResult = true;
  failed0.driverResult = static_cast<std::int32_t>(0x887A0004u);
  // Ordered by index although the two were filled in the other order, because the loop below
  // compares the contexts position by position.
  m.context = {failed0, c};

  const std::string written = WriteSnapshot(m);
  // Checked against the schema before it is read back. Without this, a writer and a reader that
  // share the same mistake would still agree with each other.
  Validated("snapshot", written);
  const SnapshotRead back = ParseSnapshot(written);
  // Fatal, because the machine of a failed read says nothing, and the comparisons below would bury
  // the parse error under mismatches.
  ASSERT_TRUE(back.ok) << back.error;
  const Machine& b = back.machine;
  EXPECT_TRUE(b.windows.known);
  EXPECT_EQ(b.windows.build, 7601);
  EXPECT_EQ(b.dllFileVersion, m.dllFileVersion);
  EXPECT_EQ(b.capturedAt, m.capturedAt);
  EXPECT_EQ(b.toolVersion, m.toolVersion);
  ASSERT_EQ(b.context.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const AdapterContext& x = b.context[i];
    const AdapterContext& y = m.context[i];
    EXPECT_EQ(x.index, y.index);
    EXPECT_EQ(x.dedicatedVideoMemory, y.dedicatedVideoMemory);
    // Never set above, so this compares the default on both sides: a field nobody filled must not
    // come back with another value.
    EXPECT_EQ(x.dedicatedSystemMemory, y.dedicatedSystemMemory);
    EXPECT_EQ(x.sharedSystemMemory, y.sharedSystemMemory);
    EXPECT_EQ(x.luidHigh, y.luidHigh);
    EXPECT_EQ(x.luidLow, y.luidLow);
    EXPECT_EQ(x.hasDriverVersion, y.hasDriverVersion);
    EXPECT_EQ(x.driverVersion, y.driverVersion);
    EXPECT_EQ(x.hasDriverResult, y.hasDriverResult);
    EXPECT_EQ(x.driverResult, y.driverResult);
  }
  EXPECT_EQ(b.factoryInterface, m.factoryInterface);
  EXPECT_TRUE(b.hasEndResult);
  EXPECT_EQ(b.enumeration.endResult, m.enumeration.endResult);
  ASSERT_EQ(b.enumeration.records.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(b.enumeration.records[i].index, m.enumeration.records[i].index);
    // Compared as UTF-16 units. The second description holds a lone surrogate, which has to
    // survive exactly and not turn into a replacement character.
    EXPECT_TRUE(b.enumeration.records[i].description == m.enumeration.records[i].description);
    EXPECT_EQ(b.enumeration.records[i].vendorId, m.enumeration.records[i].vendorId);
    EXPECT_EQ(b.enumeration.records[i].deviceId, m.enumeration.records[i].deviceId);
  }
  ASSERT_EQ(b.enumeration.descFailures.size(), 1u);
  EXPECT_EQ(b.enumeration.descFailures[0].index, 1u);
  EXPECT_EQ(b.enumeration.descFailures[0].result, m.enumeration.descFailures[0].result);

  // Needs a machine of its own: the reader refuses a snapshot that has both a factory error and
  // adapters. This one also leaves the Windows version and the tool's fields at their defaults, so
  // the schema is checked on a sparse snapshot as well.
  Machine failed;
  failed.enumeration.outcome = mirel::EnumerationOutcome::FactoryFailed;
  failed.enumeration.factoryResult = static_cast<std::int32_t>(0x80070005u);
  Validated("snapshot", WriteSnapshot(failed));
  const SnapshotRead f = ParseSnapshot(WriteSnapshot(failed));
  ASSERT_TRUE(f.ok) << f.error;
  EXPECT_TRUE(f.machine.FactoryFailed());
  EXPECT_EQ(f.machine.enumeration.factoryResult, failed.enumeration.factoryResult);
  EXPECT_FALSE(f.machine.Interrupted());
}

TEST(MirelprobeReplay, RunningOutOfMemoryIsAnOrderlyFailure) {
  TempDir dir("test");
  // A keyword that matches, an empty one and a number, so that the run also passes through the
  // notes about the list and there are more allocations to fail.
  const std::string keywords = dir.Write("k.json", R"(["gtx", "", 1])");
  const std::vector<std::string> args = {"--replay", Snapshot("hybrid-intel-nvidia.json"), "--keywords", keywords, "--json"};
  // The run without failures comes first. It supplies the output to compare with, and whatever the
  // first run allocates and keeps is already counted when the live allocations are taken on the
  // next line.
  const RunResult whole = RunTool(args);
  ASSERT_EQ(whole.status, kExitOk);
  const long live = mirel_test::LiveAllocations();
  const std::size_t failures = mirel_test::ForEachAllocationFailure([&](std::size_t n) {
    std::string out, err;
    // Called directly with two empty strings and not through RunTool, so output left after a
    // failure can only have come from this run.
    const int status = mirelprobe::Run(args, out, err);
    if (mirel_test::AllocationFailed()) {
      // While a file is read, the file is at fault and says so; after that the tool is.
      EXPECT_TRUE(status == kExitInternal || status == kExitOk || status == kExitKeywordFile || status == kExitSnapshot)
          << "allocation " << n;
      if (status == kExitKeywordFile || status == kExitSnapshot) {
        EXPECT_NE(err.find("too large for the memory left"), std::string::npos) << "allocation " << n << ": " << err;
      }
      if (status == kExitInternal) {
        // An internal error must not leave half a report behind that a reader could take for a
        // whole one.
        EXPECT_TRUE(out.empty()) << "allocation " << n;
      }
    } else {
      // Reached in a run where no allocation failed. After the failures before it the tool must
      // still give exactly the first output, so none of them may have left changed state behind.
      EXPECT_EQ(out, whole.out);
    }
  });
  // Without this the test would also pass if no allocation had ever been made to fail.
  EXPECT_GT(failures, 0u);
  // Compared with the count taken after the first run: a failure at whichever allocation must free
  // what was already built.
  EXPECT_EQ(mirel_test::LiveAllocations(), live);
}

// Runs the real executable through a shell, to cover what calls inside this process cannot: the
// exit status the system sees and which of the two streams the text reaches.
TEST(MirelprobeBinary, ExitStatusAndStreamsOfTheProgram) {
  TempDir dir("test");
  const struct {
    const char* name;
    std::string args;
    int status;
    const char* out;
    const char* err;
  } cases[] = {
      {"help", "--help", kExitOk, "Usage: mirelprobe", ""},
      {"replay", "--replay " + Snapshot("g41-express.json"), kExitOk, "unsupported   yes", ""},
      // Output to a file is no terminal: lines stay whole, however long.
      {"no wrapping off a terminal", "--replay " + Snapshot("keyword-second-adapter.json"), kExitOk,
       "\n  unsupported: yes: keyword \"r5\" (place 5 of 6 in the list) occurs in the name of adapter 1 \"AMD Radeon "
       "R5 Graphics\"\n",
       ""},
      {"missing snapshot", "--replay " + dir.Path("none.json"), kExitSnapshot, "", "cannot open"},
      {"bad usage", "--bogus", kExitUsage, "", "unknown option"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = dir.Path("out"), err = dir.Path("err");
    const std::string cmd = std::string(MIRELPROBE_EXE) + " " + c.args + " >" + out + " 2>" + err;
    const int raw = std::system(cmd.c_str());
    // std::system returns a wait status and not the exit code. WEXITSTATUS has a meaning only when
    // the process ended by itself, so a crash has to be caught here first.
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), c.status);
    auto read = [](const std::string& p) {
      std::ifstream in(p, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string o = read(out), e = read(err);
    // An empty expectation means that the stream must be empty. In the table of the committed
    // snapshots an empty note means that nothing is checked.
    if (*c.out) {
      EXPECT_NE(o.find(c.out), std::string::npos) << o;
    } else {
      EXPECT_TRUE(o.empty()) << o;
    }
    if (*c.err) {
      EXPECT_NE(e.find(c.err), std::string::npos) << e;
      EXPECT_EQ(Lines(e), 1u) << e;
    } else {
      EXPECT_TRUE(e.empty()) << e;
    }
  }
}

namespace {

// What a fake DLL reports, and the keyword text it was handed.
struct FakeDll {
  // Also holds the failure of a DLL that cannot be loaded, through ok and error. Set before each
  // run; FakeLive returns it unchanged, as often as it is called.
  LiveRun run;
  // Kept apart from the text, because a run without --keywords hands over a null pointer, which is
  // not the same as an empty list.
  bool gotKeywords = false;
  std::string keywords;
};
// Shared by FakeLive and the live tests. A test resets it with = {} before filling it, so that
// keywords or a verdict from an earlier test or row cannot leak into its own checks.
FakeDll g_fake;

// Stands in for loading and calling the DLL. It does not judge the machine: the verdict is
// whatever the test stored, so a test can make the DLL agree or disagree with the tool's
// assessment at will. A null argument leaves the stored keywords as they were.
LiveRun FakeLive(const std::string* keywordText) {
  g_fake.gotKeywords = keywordText != nullptr;
  if (keywordText) g_fake.keywords = *keywordText;
  return g_fake.run;
}

// Gives the fake DLL a realistic machine from the committed snapshots. A read error is recorded
// with EXPECT, since the function returns a value, and the test then goes on with the machine it
// got.
Machine MachineOf(const std::string& snapshot) {
  std::ifstream in(Snapshot(snapshot), std::ios::binary);
  const SnapshotRead read = ParseSnapshot(std::string(std::istreambuf_iterator<char>(in), {}));
  EXPECT_TRUE(read.ok) << read.error;
  return read.machine;
}

}  // namespace

TEST(MirelprobeLive, VerdictIsCheckedAgainstTheAssessment) {
  const Verdict honest = Explain(MachineOf("keyword-second-adapter.json"), mirel::UnsupportedVgaList().Snapshot()).verdict;
  // Fixed here, not taken from the assessment alone, so that the "same verdict" row
  // checks the comparison against a known answer.
  Verdict known;
  known.discrete = true;
  known.unsupported = true;
  known.nameWritten = true;
  known.name = "nvidia geforce rtx 3060";
  // Fatal, since each row below starts from this verdict and changes one part. If the start were
  // wrong, the expected statuses would no longer say anything about the comparison.
  ASSERT_EQ(honest, known);
  struct Case {
    const char* name;
    // Changes one part of the DLL's verdict in place. The lambdas use the comma operator to do so
    // and yield true in a single return, and that result is not looked at.
    bool (*tamper)(Verdict&);
    int status;
  };
  // Each field of the verdict takes its turn, the name among them: one added letter is a
  // disagreement just like a flipped flag. The row without a written name also clears the text, so
  // that the verdict does not contradict itself.
  const Case cases[] = {
      {"same verdict", [](Verdict&) { return true; }, kExitOk},
      {"result differs", [](Verdict& v) { return v.discrete = !v.discrete, true; }, kExitDisagreement},
      {"flag differs", [](Verdict& v) { return v.unsupported = !v.unsupported, true; }, kExitDisagreement},
      {"name not written", [](Verdict& v) { return v.nameWritten = false, v.name.clear(), true; }, kExitDisagreement},
      {"longer name", [](Verdict& v) { return v.name += "x", true; }, kExitDisagreement},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_fake = {};
    g_fake.run.ok = true;
    g_fake.run.dllPath = "C:\\bin\\mirelplayer_wrapper.dll";
    g_fake.run.machine = MachineOf("keyword-second-adapter.json");
    g_fake.run.verdict = honest;
    c.tamper(g_fake.run.verdict);
    // Put in before the call, so that text a run leaves alone can be told from text it cleared.
    std::string out = "sentinel", err = "sentinel";
    EXPECT_EQ(RunWith({"--json"}, FakeLive, out, err), c.status);
    const rapidjson::Document doc = JsonReportOf({c.status, out, err});
    EXPECT_STREQ(doc["mode"].GetString(), "dll");
    EXPECT_EQ(doc["agree"].GetBool(), c.status == kExitOk);
    // When the two disagree the report keeps both sides: "verdict" is what the DLL said, changes
    // included, and "assessment" is what the tool worked out for the same machine.
    EXPECT_EQ(doc["verdict"]["discrete"].GetBool(), g_fake.run.verdict.discrete);
    EXPECT_EQ(doc["assessment"]["discrete"].GetBool(), honest.discrete);
    // Without --keywords the DLL must be called with none at all, so that it judges by its own
    // list.
    EXPECT_FALSE(g_fake.gotKeywords);

    out = err = "sentinel";
    EXPECT_EQ(RunWith({}, FakeLive, out, err), c.status);
    // Compares two truths, so the word has to appear on a disagreement and has to be absent when
    // the two agree.
    EXPECT_EQ(out.find("DISAGREEMENT") != std::string::npos, c.status != kExitOk) << out;
    if (c.status != kExitOk) {
      EXPECT_NE(err.find("the DLL's verdict and the assessment disagree"), std::string::npos) << err;
    }
  }
}

TEST(MirelprobeLive, KeywordsReachTheDllAndCaptureReplaysToTheSameVerdict) {
  TempDir dir("test");
  // The length 15 is the 7 bytes of the list, the NUL and the 7 bytes of "ignored". It has to be
  // given, or the string would end at the NUL. The DLL must then receive the first 7 bytes and
  // nothing after them.
  const std::string keywords = dir.Write("k.json", std::string("[\"gtx\"]\0ignored", 15));
  const std::string capture = dir.Path("machine.json");
  g_fake = {};
  g_fake.run.ok = true;
  g_fake.run.machine = MachineOf("hybrid-intel-nvidia.json");
  // Worked out with the same list that --keywords passes, so that the fake DLL and the assessment
  // agree and the run ends with status 0.
  g_fake.run.verdict = Explain(g_fake.run.machine, {u"gtx"}).verdict;

  std::string out, err;
  ASSERT_EQ(RunWith({"--keywords", keywords, "--capture", capture, "--json"}, FakeLive, out, err), kExitOk) << err;
  EXPECT_TRUE(g_fake.gotKeywords);
  EXPECT_EQ(g_fake.keywords, "[\"gtx\"]");
  const rapidjson::Document live = JsonReportOf({0, out, err});
  EXPECT_TRUE(live["verdict"]["unsupported"].GetBool());

  std::string replayOut, replayErr;
  // FakeLive is handed in here too, but the machine now comes from the capture. Equal verdicts,
  // adapters and reasons show that the snapshot keeps what the judgement needs; the list has to be
  // given again to get the same answer.
  ASSERT_EQ(RunWith({"--replay", capture, "--keywords", keywords, "--json"}, FakeLive, replayOut, replayErr), kExitOk)
      << replayErr;
  const rapidjson::Document replay = JsonReportOf({0, replayOut, replayErr});
  EXPECT_TRUE(replay["verdict"] == live["verdict"]);
  EXPECT_TRUE(replay["adapters"] == live["adapters"]);
  EXPECT_TRUE(replay["reasons"] == live["reasons"]);

  // The snapshot records the list the DLL judged with: the one passed to it, or its own at load.
  const std::string plain = dir.Path("plain.json");
  // The fake DLL still answers unsupported from the "gtx" list, while the built-in list finds
  // nothing on this machine. That is why a disagreement is expected here, and the capture must be
  // written all the same, since it is read below.
  ASSERT_EQ(RunWith({"--capture", plain}, FakeLive, out, err), kExitDisagreement) << err;
  const struct {
    const char* name;
    std::string file;
    const char* source;
    std::vector<std::string> entries;
  } lists[] = {
      {"given with --keywords", capture, "file", {"gtx"}},
      {"the DLL's own at load", plain, "built-in", {"g31", "g41", "q35", "express", "r5", "m430"}},
  };
  for (const auto& l : lists) {
    SCOPED_TRACE(l.name);
    const rapidjson::Document snap = Validated("snapshot", ReadAll(l.file));
    const rapidjson::Value& k = snap["keywords"];
    EXPECT_STREQ(k["source"].GetString(), l.source);
    std::vector<std::string> entries;
    for (const auto& e : k["entries"].GetArray()) entries.emplace_back(e.GetString());
    EXPECT_EQ(entries, l.entries);
    EXPECT_NE(std::string(k["note"].GetString()).find("a host may set another"), std::string::npos);
  }

  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* says;
  } failures[] = {
      {"DLL missing", {}, kExitDll, "cannot load C:\\x\\mirelplayer_wrapper.dll"},
      {"capture unwritable", {"--keywords", keywords, "--capture", dir.Path("no/such/dir/c.json")}, kExitCapture,
       "cannot create"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.name);
    // Only the row for the missing DLL makes the load fail. The error text is set for both rows
    // but counts only when ok is false.
    g_fake.run.ok = f.status != kExitDll;
    g_fake.run.error = "cannot load C:\\x\\mirelplayer_wrapper.dll (error 126)";
    out = err = "sentinel";
    EXPECT_EQ(RunWith(f.args, FakeLive, out, err), f.status);
    EXPECT_NE(err.find(f.says), std::string::npos) << err;
    // Uses ErrorLines because the second row passes --keywords, and warnings about that list may
    // be on standard error beside the failure.
    EXPECT_EQ(ErrorLines(err), 1u) << err;
  }
}

// A customer sends the report: it names the DLL without the folders above it, unless asked.
TEST(MirelprobeLive, AReportNamesTheDllByItsFileName) {
  g_fake = {};
  g_fake.run.ok = true;
  g_fake.run.dllPath = "C:\\Users\\Jane Doe\\App\\mirelplayer_wrapper.dll";
  g_fake.run.machine = MachineOf("nvidia-first.json");
  g_fake.run.verdict = Explain(g_fake.run.machine, mirel::UnsupportedVgaList().Snapshot()).verdict;
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* source;
  } cases[] = {
      {"by default", {}, "mirelplayer_wrapper.dll"},
      {"--full-path", {"--full-path"}, "C:\\Users\\Jane Doe\\App\\mirelplayer_wrapper.dll"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> json = c.args;
    // Each row runs twice, as JSON and as text, because the path could slip into either one by
    // itself.
    json.push_back("--json");
    std::string out, err;
    ASSERT_EQ(RunWith(json, FakeLive, out, err), kExitOk) << err;
    EXPECT_STREQ(JsonReportOf({0, out, err})["source"].GetString(), c.source);
    ASSERT_EQ(RunWith(c.args, FakeLive, out, err), kExitOk) << err;
    // Position 0: the text report opens with the name of the DLL, so a path there would be the
    // first thing a reader sees.
    EXPECT_EQ(out.find(std::string("GetDiscreteGraphicsInfo of ") + c.source + ":"), 0u) << out;
    // The name of the user's folder may appear only in the row that asks for the full path.
    // Searching the whole output also catches a path further down in the report.
    EXPECT_EQ(out.find("Jane Doe") != std::string::npos, std::string(c.name) == "--full-path") << out;
  }
  // The option concerns the DLL of a live run, so together with --replay it is a usage error and
  // is not silently ignored.
  EXPECT_EQ(RunTool({"--replay", MIRELPROBE_SNAPSHOTS "/nvidia-first.json", "--full-path"}).status, kExitUsage);
}

// DXGI's field holds 128 units; a driver that fills it leaves no terminator and
// the module keeps the name whole. Its capture must replay: by UTF-8, and by units
// where a lone surrogate makes the tool write them.
TEST(MirelprobeLive, AFullDescriptionFieldCapturesAndReplays) {
  TempDir dir("test");
  std::u16string plain = u"NVIDIA GeForce RTX 4090 ";
  // Pads the name to exactly 128 units, the longest a snapshot accepts; one unit more is refused
  // when it is read.
  plain.resize(128, u'x');
  std::u16string surrogate(127, u'y');
  // 127 letters and the high surrogate make 128 units, with the surrogate last, where no second
  // half can follow it.
  surrogate += u'\xD800';
  g_fake = {};
  g_fake.run.ok = true;
  g_fake.run.machine = MachineOf("hybrid-intel-nvidia.json");
  auto& records = g_fake.run.machine.enumeration.records;
  ASSERT_GE(records.size(), 2u);
  records[0].description = plain;
  records[1].description = surrogate;
  ASSERT_EQ(records[0].description.size(), 128u);
  ASSERT_EQ(records[1].description.size(), 128u);
  // Worked out after the descriptions were replaced. A verdict from the original names would make
  // the run end in a disagreement.
  g_fake.run.verdict = Explain(g_fake.run.machine, mirel::UnsupportedVgaList().Snapshot()).verdict;
  ASSERT_TRUE(g_fake.run.verdict.discrete);

  const std::string capture = dir.Path("full.json");
  std::string out, err;
  ASSERT_EQ(RunWith({"--capture", capture, "--json"}, FakeLive, out, err), kExitOk) << err;
  EXPECT_EQ(schema_check::Problem("snapshot", ReadAll(capture)), "");
  const rapidjson::Document live = JsonReportOf({0, out, err});

  std::string replayOut, replayErr;
  ASSERT_EQ(RunWith({"--replay", capture, "--json"}, FakeLive, replayOut, replayErr), kExitOk) << replayErr;
  const rapidjson::Document replay = JsonReportOf({0, replayOut, replayErr});
  EXPECT_TRUE(replay["verdict"] == live["verdict"]);
  EXPECT_TRUE(replay["adapters"] == live["adapters"]);
  // The second adapter comes back as units, and the last of the 128 is still 0xD800. As UTF-8 the
  // lone surrogate could not have been kept.
  ASSERT_EQ(replay["adapters"][1]["descriptionUnits"].Size(), 128u);
  EXPECT_EQ(replay["adapters"][1]["descriptionUnits"][127].GetUint(), 0xD800u);
}

// A support engineer replays a customer's report: it keeps the customer's list
// and verdict unless told otherwise, and says when the replay sees another.
TEST(MirelprobeLive, AReportReplaysWithTheListAndVerdictItRecorded) {
  TempDir dir("test");
  g_fake = {};
  g_fake.run.ok = true;
  g_fake.run.dllPath = "C:\\bin\\mirelplayer_wrapper.dll";
  g_fake.run.machine = MachineOf("nvidia-first.json");
  // A list of one keyword that the built-in list lacks. The recorded verdict is therefore
  // unsupported, while the built-in list would say no, and a replay that forgot the report's own
  // list would show at once.
  g_fake.run.verdict = Explain(g_fake.run.machine, {u"nvidia"}).verdict;
  ASSERT_TRUE(g_fake.run.verdict.unsupported);
  std::string live, err;
  ASSERT_EQ(RunWith({"--keywords", dir.Write("k.json", R"(["nvidia"])"), "--json"}, FakeLive, live, err), kExitOk) << err;
  const std::string report = dir.Write("customer.json", live);
  std::string tampered = live;
  // Repeats the line breaks and indentation of the report's JSON. The ASSERT on the next line
  // stops the test if the layout changes, since the replacement would otherwise have nothing to
  // replace.
  const std::string recorded = "\"verdict\": {\n    \"discrete\": true,\n    \"unsupported\": true";
  ASSERT_NE(tampered.find(recorded), std::string::npos) << live;
  // Turns the recorded answer to no but leaves the recorded list alone. The report then
  // contradicts itself: its own list still finds "nvidia" on this machine.
  tampered.replace(tampered.find(recorded), recorded.size(),
                   "\"verdict\": {\n    \"discrete\": true,\n    \"unsupported\": false");
  const std::string other = dir.Write("tampered.json", tampered);
  // The same answers under another name: the name is part of the verdict.
  std::string renamed = live;
  // The search for the name starts at the verdict, because adapters and other parts may have names
  // of their own. The 9 below is the length of the searched text, so the insertion lands right
  // behind the opening quote.
  const std::size_t name = renamed.find("\"name\": \"", renamed.find("\"verdict\": {"));
  ASSERT_NE(name, std::string::npos) << live;
  renamed.insert(name + 9, "another ");
  const std::string otherName = dir.Write("renamed.json", renamed);
  // The first list drops "nvidia" and so changes the verdict; the second adds a keyword but keeps
  // "nvidia", so the verdict stays. Together they show that a different list is not yet a what-if,
  // only a different answer is.
  const std::string builtIn = dir.Write("builtin.json", R"(["g41"])");
  const std::string wider = dir.Write("wider.json", R"(["g41", "nvidia"])");

  // Status 16 only when the report's own list does not give what it recorded;
  // a verdict that only the given list changes is a what-if.
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    bool unsupported;
    const char* source;
    // Whether the verdict of this run equals the recorded one. It can be true while the outcome is
    // "differs": the tampered report records no, the "g41" list gives no as well, but the report's
    // own list gives yes.
    bool same;
    // Judges the report by its own list first. Recorded yes, own list yes and given list no is
    // "what-if"; recorded no against an own list that gives yes is "differs", whatever the given
    // list says.
    const char* outcome;
    const char* headline;
  } cases[] = {
      {"its own list", {"--replay", report}, kExitOk, true, "report", true, "same",
       "the same verdict as the report recorded"},
      {"a recorded verdict that differs", {"--replay", other}, kExitRecordedDiffers, true, "report", false, "differs",
       "RECORDED VERDICT DIFFERS"},
      {"a recorded name that alone differs", {"--replay", otherName}, kExitRecordedDiffers, true, "report", false,
       "differs", "RECORDED VERDICT DIFFERS"},
      {"another list that changes the verdict", {"--replay", report, "--keywords", builtIn}, kExitWhatIf, false, "file",
       false, "what-if", "what-if: the list from "},
      {"another list that keeps it", {"--replay", report, "--keywords", wider}, kExitOk, true, "file", true, "same",
       "the same verdict as the report recorded"},
      {"another list that matches a tampered verdict", {"--replay", other, "--keywords", builtIn},
       kExitRecordedDiffers, false, "file", true, "differs", "RECORDED VERDICT DIFFERS"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> json = c.args;
    json.push_back("--json");
    const RunResult r = RunTool(json);
    EXPECT_EQ(r.status, c.status) << r.err;
    const rapidjson::Document doc = JsonReportOf(r);
    EXPECT_EQ(doc["verdict"]["unsupported"].GetBool(), c.unsupported);
    EXPECT_STREQ(doc["keywords"]["source"].GetString(), c.source);
    EXPECT_STREQ(doc["recorded"]["mode"].GetString(), "dll");
    EXPECT_EQ(doc["recorded"]["same"].GetBool(), c.same);
    EXPECT_STREQ(doc["recorded"]["outcome"].GetString(), c.outcome);
    // The verdict by the report's own list is added only when another list was given. Without
    // --keywords the main verdict is already that one.
    EXPECT_EQ(doc["recorded"].HasMember("ownList"), std::string(c.source) == "file");

    const RunResult human = RunTool(c.args);
    EXPECT_EQ(human.status, c.status);
    EXPECT_NE(human.out.find(std::string("  unsupported   ") + (c.unsupported ? "yes" : "no")), std::string::npos)
        << human.out;
    EXPECT_NE(human.out.find(std::string("\n  ") + c.headline), std::string::npos) << human.out;
    EXPECT_EQ(human.out.find("RECORDED VERDICT DIFFERS") != std::string::npos, c.status == kExitRecordedDiffers)
        << human.out;
    EXPECT_EQ(human.out.find("what-if") != std::string::npos, c.status == kExitWhatIf) << human.out;
    // The recorded answer is shown beside the new one exactly when the two are not the same, so it
    // can appear in a what-if and be missing from a report whose record differs.
    EXPECT_EQ(human.out.find("(the report recorded ") != std::string::npos, !c.same) << human.out;

    std::vector<std::string> summary = c.args;
    summary.push_back("--summary");
    const RunResult line = RunTool(summary);
    EXPECT_EQ(line.status, c.status);
    EXPECT_NE(line.out.find(std::string("; ") + c.headline), std::string::npos) << line.out;
  }

  // In a corpus too: a report that only the given list changes is no discrepancy.
  const RunResult corpus = RunTool({"--replay", report, other, "--keywords", builtIn, "--json"});
  EXPECT_EQ(corpus.status, kExitRecordedDiffers) << corpus.err;
  const rapidjson::Document batch = Validated("batch", corpus.out);
  // Both reports change under the "g41" list or match it by chance, but only the tampered one
  // contradicts its own list, so the count is 1 and only its entry carries the mark.
  EXPECT_EQ(batch["counts"]["recordedDiffers"].GetUint64(), 1u);
  for (const auto& e : batch["snapshots"].GetArray()) {
    const bool tampered = std::string(e["snapshot"].GetString()) == "tampered.json";
    EXPECT_EQ(e.HasMember("recordedDiffers"), tampered) << e["snapshot"].GetString();
  }

  // A what-if names the keywords the lists do not share and the one that decides.
  const RunResult whatIf = RunTool({"--replay", report, "--keywords", builtIn, "--width", "0"});
  EXPECT_NE(whatIf.out.find("against the report's own list: added \"g41\"; removed \"nvidia\"\n"), std::string::npos)
      << whatIf.out;
  EXPECT_NE(whatIf.out.find("decides: removed \"nvidia\", which the report's own list finds: yes: keyword \"nvidia\""),
            std::string::npos)
      << whatIf.out;
  EXPECT_NE(whatIf.out.find("The report's own list (file "), std::string::npos) << whatIf.out;
  EXPECT_NE(whatIf.err.find("what-if"), std::string::npos) << whatIf.err;
  const std::string page = dir.Path("what-if.html");
  EXPECT_EQ(RunTool({"--replay", report, "--keywords", builtIn, "--html", page}).status, kExitWhatIf);
  const std::string html = ReadAll(page);
  EXPECT_NE(html.find("<p>what-if: the list from "), std::string::npos) << html;
  // Quotes and the apostrophe have to be escaped in the page, since keywords and names come from
  // files the tool did not write.
  EXPECT_NE(html.find("<p>against the report&#39;s own list: added &quot;g41&quot;; removed &quot;nvidia&quot;</p>"),
            std::string::npos)
      << html;
  const rapidjson::Document wd = JsonReportOf(RunTool({"--replay", report, "--keywords", builtIn, "--json"}));
  // "g41" was added but occurs in no name on this machine, so it decides nothing and the member is
  // null. The removed "nvidia" is what turned the answer.
  EXPECT_TRUE(wd["recorded"]["deciding"]["added"].IsNull());
  EXPECT_STREQ(wd["recorded"]["deciding"]["removed"]["keyword"].GetString(), "nvidia");
  EXPECT_TRUE(wd["recorded"]["ownList"]["unsupported"].GetBool());

  // A live run says where its list came from, and that a host may set another.
  std::string out;
  // The fake DLL still holds the verdict of the "nvidia" list, and without --keywords the tool
  // assesses with the built-in one, so the disagreement is expected.
  ASSERT_EQ(RunWith({}, FakeLive, out, err), kExitDisagreement);
  EXPECT_NE(out.find("a host may set another with UpdateUnsupportVGA"), std::string::npos) << out;
}

TEST(MirelprobeReplay, MachineContextAndTheFactoryInterfaceReason) {
  // The numbers are picked to be easy to follow in the text report: 268435456 bytes are 256 MiB,
  // 536870912 bytes are 512 MiB, and 4096 is 0x00001000 as the low half of the LUID. The text
  // closes the array and the object, so a row puts its own members in front of it.
  const std::string adapters =
      R"("adapters": [{"index": 0, "description": "NVIDIA GeForce GTX 1650", "vendorId": "0x10DE", "deviceId": "0x1F82",)"
      R"( "dedicatedVideoMemory": 268435456, "dedicatedSystemMemory": 0, "sharedSystemMemory": 536870912,)"
      R"( "luid": {"highPart": 0, "lowPart": 4096}, "driverVersion": "31.0.101.4502"}]})";
  const std::string head = R"({"format": "mirelprobe-snapshot", "version": 1, "capturedAt": "2026-12-23T12:00:00Z",)"
                           R"( "toolVersion": "1.0.0", "dllFileVersion": "1.0.0.0", )";
  struct Case {
    const char* name;
    std::string snapshot;
    const char* rule;
    const char* factory;  // the reason's text
    // True where the recorded interface is not the one the version gives. The report then explains
    // the choice by the version and adds a note about the contradiction.
    bool mismatch;
  };
  // The border is Win8, class 5: version 6.1 is class 4 and below it, which gives IDXGIFactory1,
  // and 6.2 is class 5 and not below it, which gives IDXGIFactory2. The Windows 10 row records a
  // wrong class, "Win7", and still has to come out as class 8, so the class is worked out from the
  // version numbers. Builds 21999 and 22000 lie on both sides of the line where the text starts to
  // say Windows 11.
  const Case cases[] = {
      {"Windows 7", head + R"("windows": {"major": 6, "minor": 1, "build": 7601}, "factoryInterface": "IDXGIFactory1", )" +
                        adapters,
       "version-class", "IDXGIFactory1: Windows 6.1 build 7601 is class Win7 (4), below Win8 (5)", false},
      {"Windows 8", head + R"("windows": {"major": 6, "minor": 2, "build": 9200}, "factoryInterface": "IDXGIFactory2", )" +
                        adapters,
       "version-class", "IDXGIFactory2: Windows 6.2 build 9200 is class Win8 (5), not below Win8 (5)", false},
      {"Windows 10", head + R"("windows": {"major": 10, "minor": 0, "build": 19045, "class": "Win7"}, )" + adapters,
       "version-class", "IDXGIFactory2: Windows 10.0 build 19045 is class Win10Build10586 (8)", false},
      {"Windows 11", head + R"("windows": {"major": 10, "minor": 0, "build": 22000}, )" + adapters, "version-class",
       "IDXGIFactory2: Windows 10.0 build 22000 (Windows 11) is class Win10Build10586 (8)", false},
      {"the last Windows 10 build", head + R"("windows": {"major": 10, "minor": 0, "build": 21999}, )" + adapters,
       "version-class", "IDXGIFactory2: Windows 10.0 build 21999 is class Win10Build10586 (8)", false},
      {"interface the version does not give",
       head + R"("windows": {"major": 6, "minor": 1, "build": 7601}, "factoryInterface": "IDXGIFactory2", )" + adapters,
       "version-class", "IDXGIFactory1: Windows 6.1", true},
      {"older snapshot", R"({"format": "mirelprobe-snapshot", "version": 1, "factoryInterface": "IDXGIFactory2", )"
                         R"("adapters": []})",
       "not-recorded", "IDXGIFactory2: the Windows version that chose it is not recorded", false},
  };
  TempDir dir("test");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.Write("s.json", c.snapshot);
    Validated("snapshot", c.snapshot);
    const RunResult r = RunTool({"--replay", file, "--json"});
    ASSERT_EQ(r.status, kExitOk) << r.err;
    const rapidjson::Document doc = JsonReportOf(r);
    EXPECT_STREQ(doc["reasons"]["factory"]["rule"].GetString(), c.rule);
    EXPECT_NE(std::string(doc["reasons"]["factory"]["text"].GetString()).find(c.factory), std::string::npos)
        << doc["reasons"]["factory"]["text"].GetString();
    // Expected exactly where the row says so. A note on each snapshot would be as wrong as none on
    // the contradicting one.
    EXPECT_EQ(AnyNoteHas(doc, "but Windows 6.1 build 7601 gives IDXGIFactory1"), c.mismatch);
    // At 120 columns the factory reason fits on its line, so it can be searched as one piece. At
    // 80 it might be broken.
    const RunResult human = RunTool({"--replay", file, "--width", "120"});
    EXPECT_NE(human.out.find(std::string("  factory: ") + c.factory), std::string::npos) << human.out;
    ExpectFitsColumns(human.out, 120);
    // The older snapshot records neither a Windows version nor an adapter, so the lines about the
    // machine must be left out entirely and not be printed with empty values.
    if (std::string(c.rule) == "version-class") {
      EXPECT_NE(human.out.find("\nMachine: Windows "), std::string::npos) << human.out;
      // The remark belongs to Windows 11 alone, because its version numbers still begin with 10.0
      // and the module has no class of its own for it.
      EXPECT_EQ(human.out.find("(Windows 11; the module's class for it is Win10Build10586") != std::string::npos,
                std::string(c.name) == "Windows 11")
          << human.out;
      EXPECT_NE(human.out.find("), DLL FileVersion 1.0.0.0\nCaptured: 2026-12-23T12:00:00Z by mirelprobe 1.0.0\n"),
                std::string::npos)
          << human.out;
      EXPECT_NE(human.out.find("  #0  \"NVIDIA GeForce GTX 1650\"  vendor 0x10DE NVIDIA  device 0x1F82\n"),
                std::string::npos)
          << human.out;
      EXPECT_NE(human.out.find("      dedicated video 256 MiB, dedicated system 0, shared system 512 MiB\n"
                               "      LUID 0x00000000:0x00001000, driver 31.0.101.4502\n"),
                std::string::npos)
          << human.out;
      EXPECT_EQ(doc["adapters"][0]["dedicatedVideoMemory"].GetUint64(), 268435456u);
      EXPECT_STREQ(doc["adapters"][0]["driverVersion"].GetString(), "31.0.101.4502");
      EXPECT_STREQ(doc["adapters"][0]["vendorName"].GetString(), "NVIDIA");
      EXPECT_STREQ(doc["machine"]["dllFileVersion"].GetString(), "1.0.0.0");
    } else {
      EXPECT_EQ(human.out.find("Machine:"), std::string::npos) << human.out;
      EXPECT_TRUE(doc["machine"].ObjectEmpty());
    }
  }
}

TEST(MirelprobeReplay, HresultsAreNamed) {
  const struct {
    // Unsigned, because the codes have the top bit set and do not fit a signed 32-bit literal. The
    // cast at the call turns them into the signed form that the function takes.
    std::uint32_t code;
    const char* name;
  } names[] = {
      {0x887A0002u, "DXGI_ERROR_NOT_FOUND"}, {0x887A0004u, "DXGI_ERROR_UNSUPPORTED"},
      {0x887A0001u, "DXGI_ERROR_INVALID_CALL"}, {0x887A0005u, "DXGI_ERROR_DEVICE_REMOVED"},
      {0x80004005u, "E_FAIL"}, {0x8007000Eu, "E_OUTOFMEMORY"}, {0x80070057u, "E_INVALIDARG"},
      {0x80004002u, "E_NOINTERFACE"}, {0x80004001u, "E_NOTIMPL"}, {0x80070005u, "E_ACCESSDENIED"},
  };
  for (const auto& n : names) {
    SCOPED_TRACE(n.name);
    EXPECT_STREQ(HresultName(static_cast<std::int32_t>(n.code)), n.name);
  }
  // An unknown code gives null and not some general name, so the caller has to be ready to print
  // the number alone.
  EXPECT_EQ(HresultName(static_cast<std::int32_t>(0x887A00FFu)), nullptr);

  TempDir dir("test");
  const std::string head = R"({"format": "mirelprobe-snapshot", "version": 1, )";
  // The last row gives an end result of 0, which is success. It is accepted there, since an
  // enumeration can also stop with S_OK, whereas a failed description with hr 0 is refused when
  // the snapshot is read.
  const struct {
    const char* name;
    std::string snapshot;
    const char* says;
  } reports[] = {
      {"factory", head + R"("factoryError": "0x887A0004", "adapters": []})",
       "CreateDXGIFactory1 failed with hr 0x887A0004 DXGI_ERROR_UNSUPPORTED\n"},
      {"GetDesc", head + R"("adapters": [], "descFailures": [{"index": 0, "hr": "0x80004005"}]})",
       "  #0  GetDesc failed: hr 0x80004005 E_FAIL\n"},
      {"end of enumeration", head + R"("endResult": "0x887A0001", "adapters": []})",
       "EnumAdapters1 ended with hr 0x887A0001 DXGI_ERROR_INVALID_CALL, not DXGI_ERROR_NOT_FOUND"},
      {"S_OK without an adapter, or the bound", head + R"("endResult": "0x00000000", "adapters": []})",
       "EnumAdapters1 answered S_OK without an adapter, or the walk stopped at its bound of 64 requests"},
  };
  for (const auto& c : reports) {
    SCOPED_TRACE(c.name);
    const RunResult r = RunTool({"--replay", dir.Write("s.json", c.snapshot)});
    EXPECT_EQ(r.status, kExitOk) << r.err;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
  }
}

// Each value has one text: the report and the page show the same.
TEST(MirelprobeReplay, SizesLuidsAndHresultsReadTheSameInTextAndHtml) {
  TempDir dir("test");
  // 4294967295 bytes are one short of 4 GiB, or 4095.999 MiB. Cut after one digit that is "4095.9
  // MiB"; rounding would claim 4096.0. The high half of -1 has to be printed as its bit pattern,
  // 0xFFFFFFFF.
  const std::string snapshot =
      R"({"format": "mirelprobe-snapshot", "version": 1, "endResult": "0x887A0001", "adapters": [)"
      R"({"index": 0, "description": "A", "vendorId": "0x10DE", "deviceId": "0x1F82",)"
      R"( "dedicatedVideoMemory": 4294967295, "dedicatedSystemMemory": 0, "sharedSystemMemory": 1073741824,)"
      R"( "luid": {"highPart": -1, "lowPart": 4096}, "driverVersionError": "0x80004002"}],)"
      R"( "descFailures": [{"index": 1, "hr": "0x80004005"}]})";
  const std::string file = dir.Write("s.json", snapshot);
  const RunResult text = RunTool({"--replay", file, "--width", "0"});
  ASSERT_EQ(text.status, kExitOk) << text.err;
  const RunResult html = RunTool({"--replay", file, "--html", dir.Path("p.html")});
  ASSERT_EQ(html.status, kExitOk) << html.err;
  const std::string page = ReadAll(dir.Path("p.html"));
  const struct {
    const char* name;
    const char* text;
  } values[] = {
      {"a size a byte short of 4 GiB, cut", "4095.9 MiB"},
      {"a whole number of MiB", "1024 MiB"},
      {"a LUID with a negative high part", "0xFFFFFFFF:0x00001000"},
      {"a failed description", "hr 0x80004005 E_FAIL"},
      {"a driver's failure", "0x80004002 E_NOINTERFACE"},
      {"the end of the enumeration", "0x887A0001 DXGI_ERROR_INVALID_CALL"},
  };
  for (const auto& v : values) {
    SCOPED_TRACE(v.name);
    // The same string is looked for in both outputs. That ties the two together: a change to the
    // format of one alone makes a row fail.
    EXPECT_NE(text.out.find(v.text), std::string::npos) << text.out;
    EXPECT_NE(page.find(v.text), std::string::npos) << page;
  }
  // Makes sure that the page does not show the rounded size beside the cut one.
  EXPECT_EQ(page.find("4096.0"), std::string::npos) << page;
}

TEST(MirelprobeReplay, LongNamesAndListsStayWithinTheWidth) {
  TempDir dir("test");
  // Longer than the width and without a blank, so the tool has to break inside the word. The name
  // made of separate words tests the other case, breaking at blanks.
  const std::string unbroken(127, 'W');
  std::string spaced;
  while (spaced.size() < 120) spaced += "Graphics Adapter ";
  // The loop stops at 136 characters, eight times 17, and the cut to 127 ends on the last letter
  // of "Graphics", so the name does not end in a blank.
  spaced.resize(127);
  const std::string snapshot = R"({"format": "mirelprobe-snapshot", "version": 1, "adapters": [)"
                               R"({"index": 0, "description": ")" + unbroken +
                               R"(", "vendorId": 1, "deviceId": 2},)"
                               R"({"index": 1, "description": ")" + spaced +
                               R"(", "vendorId": 1, "deviceId": 2},)"
                               R"({"index": 2, "description": "\u00c4)" + std::string(126, 'x') +
                               R"(", "vendorId": 1, "deviceId": 2}]})";
  std::string keywords = "[";
  // Thirty equal keywords of 40 capitals, and one more with capitals is added after them. That
  // makes 31 warnings about capitals and 29 about repeats; with three shown of each, 28 and 26
  // remain to be counted.
  for (int i = 0; i < 30; ++i) keywords += std::string(i ? "," : "") + "\"" + std::string(40, 'A') + "\"";
  keywords += ", \"" + spaced.substr(40, 30) + "\"]";
  const RunResult r =
      RunTool({"--replay", dir.Write("s.json", snapshot), "--keywords", dir.Write("k.json", keywords), "--width", "80"});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  ExpectFitsColumns(r.out);
  // Nothing is lost in the breaking: the name comes out whole once the breaks are undone.
  std::string joined;
  // Blanks are dropped along with the newlines, since the continuation of a broken line may be
  // indented.
  for (char ch : r.out) {
    if (ch != '\n' && ch != ' ') joined += ch;
  }
  EXPECT_NE(joined.find(unbroken), std::string::npos);
  EXPECT_EQ(r.out.find("31 more"), std::string::npos);
  // The list's warnings go to standard error, one line each; past three of a kind
  // the rest are counted, on standard error and in --json alike.
  EXPECT_NE(r.err.find("and 28 more like the above (keyword-capitals)"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("and 26 more like the above (keyword-duplicate)"), std::string::npos) << r.err;

  const RunResult json =
      RunTool({"--replay", dir.Write("s.json", snapshot), "--keywords", dir.Path("k.json"), "--json"});
  const rapidjson::Document doc = JsonReportOf(json);
  std::vector<std::string> capitals, repeats;
  for (const auto& n : doc["notes"].GetArray()) {
    const std::string code = n["code"].GetString();
    if (code == "keyword-capitals") capitals.push_back(n["text"].GetString());
    if (code == "keyword-duplicate") repeats.push_back(n["text"].GetString());
  }
  // Three texts and the count, which comes last. The count has the same code as the notes it
  // stands for, so a reader that sorts by code finds it among them.
  ASSERT_EQ(capitals.size(), 4u);
  EXPECT_EQ(capitals.back(), "and 28 more like the above (keyword-capitals)");
  ASSERT_EQ(repeats.size(), 4u);
  // Elements are numbered from 1: the second is the first to repeat something, and it names the
  // one it repeats.
  EXPECT_NE(repeats[0].find("element 2 "), std::string::npos) << repeats[0];
  EXPECT_NE(repeats[0].find("repeats element 1"), std::string::npos) << repeats[0];
  EXPECT_EQ(repeats.back(), "and 26 more like the above (keyword-duplicate)");
  const RunResult help = RunTool({"--help"});
  ExpectFitsColumns(help.out);
  EXPECT_NE(help.out.find("The reasons come from the module's own assessment code"), std::string::npos);
}

TEST(MirelprobeReplay, ErrorsUnderJsonAreAnObjectOnStandardOutput) {
  TempDir dir("test");
  const std::string good = Snapshot("nvidia-first.json");
  // One row for each kind of failure that can be caused here. The --json option stands before or
  // after the faulty part, so its place on the command line must not matter.
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {"usage", {"--json", "--bogus"}, kExitUsage},
      {"keywords", {"--replay", good, "--json", "--keywords", dir.Write("k.json", "[]")}, kExitKeywords},
      {"snapshot", {"--replay", dir.Write("s.json", "{}"), "--json"}, kExitSnapshot},
      {"expect file", {"--replay", good, "--json", "--expect", dir.Path("none.json")}, kExitExpectFile},
      {"no DLL here", {"--json"}, kExitUsage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = RunTool(c.args);
    EXPECT_EQ(r.status, c.status);
    const rapidjson::Document doc = Validated("error", r.out);
    ASSERT_TRUE(doc.IsObject() && doc.HasMember("error"));
    EXPECT_EQ(doc["error"]["status"].GetInt(), c.status);
    EXPECT_STREQ(doc["error"]["kind"].GetString(), ExitStatusName(c.status));
    // The line on standard error is built from the message in the object, so both carry the same
    // text and a script can use either.
    EXPECT_EQ("mirelprobe: " + std::string(doc["error"]["message"].GetString()) + "\n", r.err);
  }
  // A report of an error is not a machine to replay.
  const RunResult error = RunTool({"--json", "--bogus"});
  const RunResult replay = RunTool({"--replay", dir.Write("e.json", error.out)});
  EXPECT_EQ(replay.status, kExitSnapshot);
  EXPECT_NE(replay.err.find("holds an error"), std::string::npos) << replay.err;
}

TEST(MirelprobeReplay, AnOlderReportStillReplays) {
  TempDir dir("test");
  // Written in the older form on purpose: the notes are plain strings and not objects with a code,
  // and no keyword list is recorded. The replay falls back on the built-in list, whose "g41"
  // occurs in the name. Do not bring this text up to date, or nothing checks the old form any
  // more.
  const std::string v1 = R"({"tool": "mirelprobe", "reportVersion": 1, "mode": "dll", "source": "x.dll",)"
                         R"( "factoryInterface": "IDXGIFactory2", "factoryError": null, "exception": false,)"
                         R"( "endResult": "0x887A0002", "adapters": [{"index": 0, "description": "Intel(R) G41 Express)"
                         R"( Chipset", "vendorId": "0x8086", "deviceId": "0x2E32", "software": false}],)"
                         R"( "descFailures": [], "notes": ["old notes were strings"]})";
  const RunResult r = RunTool({"--replay", dir.Write("v1.json", v1), "--json"});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  const rapidjson::Document doc = JsonReportOf(r);
  EXPECT_TRUE(doc["verdict"]["unsupported"].GetBool());
  EXPECT_STREQ(doc["reasons"]["unsupported"][0]["keyword"].GetString(), "g41");
}

namespace {

// Returns a set, so the test does not depend on the order of the entries. An entry must have its
// list of differences even when that is empty, since it is read without asking first.
std::set<std::string> DifferingSnapshots(const rapidjson::Document& batch) {
  std::set<std::string> names;
  for (const auto& e : batch["snapshots"].GetArray()) {
    if (!e["differences"].Empty()) names.insert(e["snapshot"].GetString());
  }
  return names;
}

// The lines of a batch's table: those before the first blank line.
std::size_t TableLines(const std::string& out) { return Lines(out.substr(0, out.find("\n\n") + 1)); }

// An expect file of lines, each checked against the schema; the header first.
std::vector<rapidjson::Document> ExpectLines(const std::string& text) {
  std::vector<rapidjson::Document> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    // On a last line without a newline this is npos. substr then takes what is left, and the step
    // below moves to the end of the text, which ends the loop.
    const std::size_t end = text.find('\n', at);
    lines.push_back(Validated("expectLine", text.substr(at, end - at)));
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// Looks for temporary files that a write left behind. It reads the one folder and does not descend
// into others.
std::size_t TempFilesIn(const std::string& folder) {
  std::size_t n = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    n += entry.path().filename().string().find(".tmp-") != std::string::npos;
  }
  return n;
}

}  // namespace

TEST(MirelprobeBatch, ExpectFileCatchesAListThatFlipsVerdicts) {
  TempDir dir("test");
  const std::string folder = kSnapshots.string();
  const std::string expect = dir.Path("built-in.expect.json");
  // Counted from the folder, so a new snapshot changes the expected totals by itself. The flips
  // listed further down are fixed by name and may need a new entry.
  const std::size_t count =
      static_cast<std::size_t>(std::distance(fs::directory_iterator(kSnapshots), fs::directory_iterator()));

  const RunResult wrote = RunTool({"--replay", folder, "--write-expect", expect});
  ASSERT_EQ(wrote.status, kExitOk) << wrote.err;
  EXPECT_EQ(TableLines(wrote.out), count);
  EXPECT_NE(wrote.out.find("\ng41-express.json:            discrete no,  unsupported yes, keyword \"g41\" (place 2) "
                           "in #0 \"Intel(R) G41 Express Chipset\"\n"),
            std::string::npos)
      << wrote.out;
  EXPECT_EQ(wrote.err, "mirelprobe: wrote the verdicts of " + std::to_string(count) + " snapshots to " + expect + " (" +
                           std::to_string(fs::file_size(expect)) + " bytes)\n");
  const std::vector<rapidjson::Document> lines = ExpectLines(ReadAll(expect));
  // One line for each verdict, plus the header in front, which carries the keyword list, and a
  // last line with the number of verdicts, by which a file that was cut short can be noticed.
  ASSERT_EQ(lines.size(), count + 2);
  EXPECT_EQ(lines[0]["keywords"]["entries"].Size(), 6u);
  EXPECT_EQ(lines.back()["verdicts"].GetUint(), count);

  const RunResult same = RunTool({"--replay", folder, "--expect", expect});
  EXPECT_EQ(same.status, kExitOk) << same.err;
  EXPECT_NE(same.out.find("\nAll " + std::to_string(count) + " verdicts match " + expect + ".\n"), std::string::npos);

  // "gtx" instead of the built-ins: two machines lose their flag, two gain one,
  // the same way on the same adapter name: one group of two, biggest first.
  const std::string gtx = dir.Write("gtx.json", R"(["gtx"])");
  const RunResult changed = RunTool({"--replay", folder, "--expect", expect, "--keywords", gtx});
  EXPECT_EQ(changed.status, kExitExpectDiffers);
  // The counts follow from the names: "gtx" occurs in the GTX 1650 of two machines, which gain the
  // flag, while the machines flagged by "g41" and "r5" lose theirs. Equal reasons on the same
  // adapter name fall into one group, so four flips make three groups.
  for (const char* d : {"Flips against ", " (4 machines, 3 groups):\n"
                        "  2 machines: unsupported yes, expected no; before: rule none; now: keyword \"gtx\" in "
                        "\"NVIDIA GeForce GTX 1650\"\n      hybrid-intel-nvidia.json, nvidia-first.json\n",
                        "  1 machine: unsupported no, expected yes; before: keyword \"g41\" in \"Intel(R) G41 Express "
                        "Chipset\"; now: rule none\n      g41-express.json\n",
                        "  1 machine: unsupported no, expected yes; before: keyword \"r5\" in \"AMD Radeon R5 "
                        "Graphics\"; now: rule none\n      keyword-second-adapter.json\n"}) {
    EXPECT_NE(changed.out.find(d), std::string::npos) << d << "\n" << changed.out;
  }
  EXPECT_EQ(changed.err, "mirelprobe: 4 verdicts flipped against " + expect + "\n");

  const RunResult json = RunTool({"--replay", folder, "--expect", expect, "--keywords", gtx, "--json"});
  EXPECT_EQ(json.status, kExitExpectDiffers);
  const rapidjson::Document batch = Validated("batch", json.out);
  ASSERT_TRUE(batch.IsObject());
  EXPECT_EQ(batch["snapshots"].Size(), count);
  EXPECT_EQ(batch["counts"]["flips"].GetUint(), 4u);
  // As sets, so that this checks which machines flipped; the order of the groups is checked
  // separately below.
  EXPECT_EQ(DifferingSnapshots(batch), (std::set<std::string>{"g41-express.json", "keyword-second-adapter.json",
                                                              "hybrid-intel-nvidia.json", "nvidia-first.json"}));
  const auto& groups = batch["groups"];
  ASSERT_EQ(groups.Size(), 3u);
  EXPECT_EQ(groups[0]["count"].GetUint(), 2u);
  EXPECT_STREQ(groups[0]["after"]["adapterName"].GetString(), "NVIDIA GeForce GTX 1650");
  EXPECT_FALSE(groups[0]["after"].HasMember("discrete")) << "the two differ in it";
  EXPECT_EQ(groups[0]["machines"].Size(), 2u);
  EXPECT_EQ(batch["statuses"].Size(), 1u);
  EXPECT_EQ(batch["statuses"][0]["status"].GetInt(), kExitExpectDiffers);

  // Named files, one unreadable and expected ones left out: each said, the unreadable one decides the status.
  const RunResult some = RunTool({"--replay", Snapshot("g41-express.json"), dir.Write("bad.json", "{"),
                                  "--expect", expect, "--json"});
  EXPECT_EQ(some.status, kExitSnapshot);
  const rapidjson::Document partial = Validated("batch", some.out);
  ASSERT_TRUE(partial.IsObject());
  EXPECT_EQ(partial["snapshots"].Size(), 2u);
  EXPECT_TRUE(partial["snapshots"][1].HasMember("error"));
  // The good file is one of the expected snapshots, so the other count - 1 are listed as removed.
  // They are reported but are not flips, and a missing machine does not hide the file that could
  // not be read.
  EXPECT_EQ(partial["removed"].Size(), count - 1);
  EXPECT_EQ(partial["counts"]["removed"].GetUint(), count - 1);
  EXPECT_NE(some.err.find("1 of 2 snapshots could not be read"), std::string::npos) << some.err;

  // The expect file is output like a capture: kept unless --force, never the keyword file.
  const std::string before = ReadAll(expect);
  // Tries the three cases in turn: without --force the file is kept, with --force the keyword file
  // is still refused, and with --force the expect file is replaced. The last run proves the
  // replacement, because the new file now agrees with the "gtx" list that gave four flips before.
  EXPECT_EQ(RunTool({"--replay", folder, "--write-expect", expect, "--keywords", gtx}).status, kExitCapture);
  EXPECT_EQ(ReadAll(expect), before);
  EXPECT_EQ(RunTool({"--replay", folder, "--write-expect", gtx, "--keywords", gtx, "--force"}).status, kExitCapture);
  EXPECT_EQ(ReadAll(gtx), R"(["gtx"])");
  EXPECT_EQ(RunTool({"--replay", folder, "--write-expect", expect, "--keywords", gtx, "--force"}).status, kExitOk);
  EXPECT_EQ(RunTool({"--replay", folder, "--expect", expect, "--keywords", gtx}).status, kExitOk);
  EXPECT_EQ(TempFilesIn(dir.Path("")), 0u);
}

TEST(MirelprobeLive, CaptureNeverReplacesWhatItShouldNot) {
  TempDir dir("test");
  const std::string keywords = dir.Write("k.json", R"(["gtx"])");
  const std::string existing = dir.Write("existing.json", "old");
  // Not a real library: the two bytes only have to be found unchanged afterwards. The path is also
  // given as the DLL's own in the fake run, which is how the tool knows that this file must not be
  // replaced.
  const std::string dll = dir.Write("mirelplayer_wrapper.dll", "MZ");
  g_fake = {};
  g_fake.run.ok = true;
  g_fake.run.dllPath = dll;
  g_fake.run.machine = MachineOf("hybrid-intel-nvidia.json");
  g_fake.run.verdict = Explain(g_fake.run.machine, {u"gtx"}).verdict;

  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* says;
  } refused[] = {
      {"the keyword file", {"--keywords", keywords, "--capture", keywords}, "never replaced, not even with --force"},
      {"the keyword file, forced", {"--keywords", keywords, "--capture", keywords, "--force"}, "never replaced"},
      {"the keyword file by another path",
       {"--keywords", keywords, "--capture", dir.Path("") + "/./k.json", "--force"}, "never replaced"},
      {"the DLL", {"--keywords", keywords, "--capture", dll, "--force"}, "never replaced"},
      {"an existing file", {"--keywords", keywords, "--capture", existing}, "exists; add --force to replace it"},
      {"a folder", {"--keywords", keywords, "--capture", dir.Path(""), "--force"}, "is a folder, not a file"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    std::string out = "sentinel", err = "sentinel";
    EXPECT_EQ(RunWith(c.args, FakeLive, out, err), kExitCapture);
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_EQ(Lines(err), 1u) << err;
    std::vector<std::string> json = c.args;
    json.push_back("--json");
    out = err = "sentinel";
    EXPECT_EQ(RunWith(json, FakeLive, out, err), kExitCapture);
    // Under --json the refusal is the run's one error object.
    const rapidjson::Document doc = Validated("error", out);
    ASSERT_TRUE(doc.IsObject() && doc.HasMember("error")) << out;
    EXPECT_EQ(doc["error"]["status"].GetInt(), kExitCapture);
    EXPECT_NE(std::string(doc["error"]["message"].GetString()).find(c.says), std::string::npos);
    EXPECT_EQ(err, "mirelprobe: " + std::string(doc["error"]["message"].GetString()) + "\n");
    // Read after both runs of the row, so a refusal that had already emptied or replaced its
    // target would show here.
    EXPECT_EQ(ReadAll(keywords), R"(["gtx"])");
    EXPECT_EQ(ReadAll(existing), "old");
    EXPECT_EQ(ReadAll(dll), "MZ");
  }

  // --force permits a replacement but does not require one: the same command has to work for a
  // file that exists and for one that does not.
  for (const std::string& target : {existing, dir.Path("new.json")}) {
    SCOPED_TRACE(target);
    std::string out, err;
    ASSERT_EQ(RunWith({"--keywords", keywords, "--capture", target, "--force"}, FakeLive, out, err), kExitOk) << err;
    const std::string written = ReadAll(target);
    // The whole of standard error is compared, so the message is the only thing written there, and
    // the size it names must be that of the file on disk.
    EXPECT_EQ(err, "mirelprobe: wrote a snapshot of 3 adapters to " + target + " (" +
                       std::to_string(written.size()) + " bytes)\n");
    Validated("snapshot", written);
    EXPECT_TRUE(ParseSnapshot(written).ok);
  }
  EXPECT_EQ(TempFilesIn(dir.Path("")), 0u);
}

TEST(MirelprobeBinary, StandardInputAndTheEndOfOptions) {
  TempDir dir("test");
  // A valid snapshot whose name begins with a dash. The commands change into its folder first, so
  // that the argument itself begins with the dash and could be taken for an option.
  dir.Write("-odd.json", ReadAll(Snapshot("g41-express.json")));
  const std::string keywords = dir.Write("k.json", R"(["gtx"])");
  const std::string exe = MIRELPROBE_EXE;
  const struct {
    const char* name;
    // A whole shell command, because these rows need redirected input or another folder. The
    // redirection of the output is added at the end and so applies to the program, also after "cd"
    // and "&&".
    std::string command;
    int status;
    const char* out;
  } cases[] = {
      {"keywords from standard input",
       exe + " --replay " + Snapshot("hybrid-intel-nvidia.json") + " --keywords - --summary < " + keywords, kExitOk,
       "discrete no, unsupported yes, name \"intel(r) uhd graphics 630\", no second opinion recorded\n"},
      {"a snapshot named like an option", "cd " + dir.Path("") + " && " + exe + " --summary --replay -- -odd.json",
       kExitOk, "discrete no, unsupported yes, name \"intel(r) g41 express chipset\", no second opinion recorded\n"},
      {"without the end of options", "cd " + dir.Path("") + " && " + exe + " --replay -odd.json", kExitUsage, ""},
      // The three options the help names read "-".
      {"a snapshot from standard input", exe + " --replay - --summary < " + Snapshot("g41-express.json"), kExitOk,
       "discrete no, unsupported yes, name \"intel(r) g41 express chipset\", no second opinion recorded\n"},
      {"an SDK from standard input", exe + " --check-sdk - < " + keywords, kExitSdkNotPe, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = dir.Path("out");
    const int raw = std::system((c.command + " >" + out + " 2>/dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), c.status);
    // Compared as a whole, so the rows that fail must leave standard output empty. Standard error
    // is discarded and is not checked here.
    EXPECT_EQ(ReadAll(out), c.out);
  }
}

TEST(MirelprobeSchema, RejectsWhatTheToolNeverWrites) {
  const RunResult r = RunTool({"--replay", Snapshot("g41-express.json"), "--json"});
  // The untouched report has to pass first. Only then does a problem found below come from the
  // edit and not from the report itself.
  ASSERT_EQ(schema_check::Problem("report", r.out), "");
  const struct {
    const char* name;
    const char* from;
    const char* to;
  } edits[] = {
      {"unknown rule", "\"rule\": \"keyword\"", "\"rule\": \"keywords\""},
      {"note without a code", "\"code\": \"keyword-marks-first\",", ""},
      {"unknown note code", "\"code\": \"keyword-marks-first\"", "\"code\": \"keyword-marks-all\""},
      {"id in lower case", "\"0x8086\"", "\"0x8086a\""},
      {"undocumented field", "\"agree\": true", "\"agree\": true, \"extra\": 1"},
  };
  for (const auto& e : edits) {
    SCOPED_TRACE(e.name);
    std::string text = r.out;
    const std::size_t at = text.find(e.from);
    // If the report no longer contains the text to be changed, the edit would change nothing, so
    // the test stops here and does not blame the schema.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::strlen(e.from), e.to);
    EXPECT_NE(schema_check::Problem("report", text), "");
  }
  EXPECT_NE(schema_check::Problem("snapshot", r.out), "") << "a report is not a snapshot";
}

namespace {

// A snapshot of adapters named so, with made-up ids.
std::string SnapshotOf(const std::vector<std::string>& names) {
  // Names go into the JSON as they are, so they must not contain a quote or a backslash. The
  // indexes are the positions in the list, which keeps them rising as the reader demands.
  std::string s = R"({"format": "mirelprobe-snapshot", "version": 1, "adapters": [)";
  for (std::size_t i = 0; i < names.size(); ++i) {
    s += std::string(i ? ", " : "") + R"({"index": )" + std::to_string(i) + R"(, "description": ")" + names[i] +
         R"(", "vendorId": "0x8086", "deviceId": "0x3E92"})";
  }
  return s + "]}";
}

// Per-customer folders, each with a snapshot.json, as support keeps them.
struct Corpus {
  // Owns the files: the paths in root and those that the tests derive from dir are of use only
  // while this object lives.
  TempDir dir{"test"};
  std::string root;
  // The three files have the same name, so only the path below the root tells them apart, as in
  // "a/m.json". The third lies one folder deeper, which shows that folders are walked to the
  // bottom and not just one level.
  Corpus() {
    fs::create_directories(dir.Path("corpus/a"));
    fs::create_directories(dir.Path("corpus/b"));
    fs::create_directories(dir.Path("corpus/c/old"));
    dir.Write("corpus/a/m.json", SnapshotOf({"Intel(R) UHD Graphics 630", "NVIDIA GeForce GTX 1650"}));
    dir.Write("corpus/b/m.json", SnapshotOf({"AMD Radeon HD 7850"}));
    dir.Write("corpus/c/old/m.json", SnapshotOf({"Intel(R) G41 Express Chipset"}));
    root = dir.Path("corpus");
  }
};

}  // namespace

TEST(MirelprobeBatch, FoldersAreWalkedAndFlipsSayWhy) {
  Corpus corpus;
  const std::string expect = corpus.dir.Path("built-in.expect.json");
  const RunResult wrote = RunTool({"--replay", corpus.root, "--write-expect", expect});
  ASSERT_EQ(wrote.status, kExitOk) << wrote.err;
  // Position 0 makes a/m.json the first line, so the order is by path. The blanks after the
  // shorter name line the answers up with those of the longest one, c/old/m.json.
  EXPECT_EQ(wrote.out.rfind("a/m.json:     discrete no,  unsupported no,  rule none\n", 0), 0u) << wrote.out;
  EXPECT_NE(wrote.out.find("\nc/old/m.json: discrete no,  unsupported yes, keyword \"g41\""), std::string::npos);
  const std::vector<rapidjson::Document> kept = ExpectLines(ReadAll(expect));
  // The header, three verdicts and the closing line. The verdicts follow the order of the paths,
  // so b/m.json is the second of them and has index 2.
  ASSERT_EQ(kept.size(), 5u);
  EXPECT_STREQ(kept[2]["snapshot"].GetString(), "b/m.json");
  EXPECT_STREQ(kept[3]["adapterName"].GetString(), "Intel(R) G41 Express Chipset");
  EXPECT_EQ(RunTool({"--replay", corpus.root, "--expect", expect}).status, kExitOk);

  // "hd" flips two machines: one inside the word "uhd", one a whole word.
  const std::string hd = corpus.dir.Write("hd.json", R"(["g41", "hd"])");
  const RunResult flips = RunTool({"--replay", corpus.root, "--expect", expect, "--keywords", hd});
  EXPECT_EQ(flips.status, kExitExpectDiffers);
  EXPECT_NE(flips.out.find("  1 machine: unsupported yes, expected no; before: rule none; now: keyword \"hd\" in "
                           "\"Intel(R) UHD Graphics 630\", inside the word \"uhd\"\n      a/m.json\n"),
            std::string::npos)
      << flips.out;
  EXPECT_NE(flips.out.find("  1 machine: unsupported yes, expected no; before: rule none; now: keyword \"hd\" in "
                           "\"AMD Radeon HD 7850\"\n      b/m.json\n"),
            std::string::npos)
      << flips.out;
  EXPECT_NE(flips.err.find("warning: element 2 \"hd\" hits \"Intel(R) UHD Graphics 630\" only inside the word \"uhd\""),
            std::string::npos)
      << flips.err;
  EXPECT_NE(flips.err.find("mirelprobe: 2 verdicts flipped against "), std::string::npos) << flips.err;

  // Back to the built-ins, with the new expect file, a yes-to-no flip is explained too.
  const std::string withHd = corpus.dir.Path("hd.expect.json");
  ASSERT_EQ(RunTool({"--replay", corpus.root, "--keywords", hd, "--write-expect", withHd}).status, kExitOk);
  const RunResult back = RunTool({"--replay", corpus.root, "--expect", withHd, "--json"});
  // Here the expect file belongs to the longer list and the replay to the built-in one. The
  // keyword that used to hit is no longer in the current list, so its reason has to come from what
  // the expect file kept.
  EXPECT_EQ(back.status, kExitExpectDiffers);
  const rapidjson::Document doc = Validated("batch", back.out);
  const auto& a = doc["snapshots"][0];
  EXPECT_STREQ(a["state"].GetString(), "flip");
  EXPECT_STREQ(a["rule"].GetString(), "none");
  EXPECT_STREQ(a["expected"]["keyword"].GetString(), "hd");
  EXPECT_STREQ(a["expected"]["adapterName"].GetString(), "Intel(R) UHD Graphics 630");
  EXPECT_STREQ(a["expected"]["insideWord"].GetString(), "uhd");

  // New and removed machines are counted apart; only flips give status 8.
  fs::create_directories(corpus.dir.Path("corpus/d"));
  // One machine is added and another taken away in the same run. Both are reported, but the status
  // stays 0 because no machine known to both sides changed its verdict.
  corpus.dir.Write("corpus/d/m.json", SnapshotOf({"NVIDIA GeForce RTX 4090"}));
  fs::remove(corpus.dir.Path("corpus/b/m.json"));
  const RunResult moved = RunTool({"--replay", corpus.root, "--expect", expect});
  EXPECT_EQ(moved.status, kExitOk) << moved.err;
  EXPECT_NE(moved.out.find("\nNew machines, not in " + expect + " (1 machine, 1 group):\n  1 machine: discrete yes, "
                           "unsupported no, rule none\n      d/m.json\n"),
            std::string::npos)
      << moved.out;
  EXPECT_NE(moved.out.find(" but not replayed (1 machine, 1 group):\n  1 machine: "), std::string::npos) << moved.out;
  EXPECT_NE(moved.out.find("\n      b/m.json\n"), std::string::npos) << moved.out;
  const RunResult movedJson = RunTool({"--replay", corpus.root, "--expect", expect, "--json"});
  const rapidjson::Document counts = Validated("batch", movedJson.out);
  EXPECT_EQ(counts["counts"]["new"].GetUint(), 1u);
  EXPECT_EQ(counts["counts"]["removed"].GetUint(), 1u);
  EXPECT_EQ(counts["counts"]["flips"].GetUint(), 0u);

  // An expect file of the first version still loads; its flips lack the reason before.
  const std::string v1 = corpus.dir.Write("v1.expect.json", R"({"format": "mirelprobe-expect", "version": 1, "verdicts": [)"
      R"({"snapshot": "a/m.json", "discrete": false, "unsupported": true, "name": "intel(r) uhd graphics 630"}]})");
  Validated("expect", ReadAll(v1));
  const RunResult old = RunTool({"--replay", corpus.root, "--expect", v1});
  EXPECT_EQ(old.status, kExitExpectDiffers);
  EXPECT_NE(old.out.find("  1 machine: unsupported no, expected yes; before: (no reason kept); now: rule none\n"
                         "      a/m.json\n"),
            std::string::npos)
      << old.out;
}

TEST(MirelprobeBatch, TheListsWarningsComeInEveryMode) {
  Corpus corpus;
  // Each element after the first is there for one warning, in order: a repeat, a blank, a letter
  // beyond ASCII and capitals. The leading "g41" is a proper keyword that the repeat can refer to.
  const std::string list = corpus.dir.Write("k.json", "[\"g41\",\"g41\",\" \",\"\xC3\xA4md\",\"NVIDIA\"]");
  const char* const codes[] = {"keyword-duplicate", "keyword-blank", "keyword-not-ascii", "keyword-capitals"};
  const char* const texts[] = {"element 2 \"g41\" repeats element 1", "element 3 \" \" is only white space",
                               "element 4 \"\xC3\xA4md\" has letters other than ASCII",
                               "element 5 \"NVIDIA\" has capital letters"};
  const std::vector<std::vector<std::string>> modes = {
      {"--replay", corpus.root, "--keywords", list},
      {"--replay", corpus.root, "--keywords", list, "--summary"},
      {"--replay", corpus.dir.Path("corpus/a/m.json"), "--keywords", list},
      {"--replay", corpus.dir.Path("corpus/a/m.json"), "--keywords", list, "--summary"},
      {"--replay", corpus.root, "--keywords", list, "--keyword-report"},
  };
  for (const auto& args : modes) {
    SCOPED_TRACE(args.size() > 4 ? args[4] : args[1]);
    const RunResult text = RunTool(args);
    EXPECT_EQ(text.status, kExitOk) << text.err;
    for (const char* t : texts) EXPECT_NE(text.err.find(std::string("mirelprobe: warning: ") + t), std::string::npos) << text.err;
    // The two options cannot be combined, so a mode with --summary ends with its text check.
    if (args.back() == "--summary") continue;
    std::vector<std::string> json = args;
    json.push_back("--json");
    const RunResult doc = RunTool(json);
    EXPECT_EQ(doc.status, kExitOk) << doc.err;
    // A folder gives a batch, where the warnings have a member of their own; a single file gives a
    // report, where they stand among the notes. The keyword report is run over the folder and so
    // uses "warnings" too.
    const bool batch = args[1] == corpus.root;
    const rapidjson::Document d =
        Validated(args.back() == "--keyword-report" ? "keywordReport" : batch ? "batch" : "report", doc.out);
    std::set<std::string> seen;
    for (const auto& n : d[batch ? "warnings" : "notes"].GetArray()) seen.insert(n["code"].GetString());
    for (const char* c : codes) EXPECT_TRUE(seen.count(c)) << c;
    // Under --json the warnings are part of the document and must not be printed on standard error
    // a second time.
    EXPECT_EQ(doc.err.find("warning"), std::string::npos) << doc.err;
  }
  // Over the corpus: keywords that hit nothing, or decide nothing.
  const RunResult corpusWide = RunTool({"--replay", corpus.root, "--keywords", list});
  EXPECT_NE(corpusWide.err.find("warning: element 4 \"\xC3\xA4md\" hits no adapter of the machines replayed"),
            std::string::npos)
      << corpusWide.err;
  // The second "g41" would take over if the first were removed, so the first hits a machine and
  // still decides nothing.
  EXPECT_NE(corpusWide.err.find("warning: element 1 \"g41\" hits 1 machine, but removing it would change no verdict"),
            std::string::npos)
      << corpusWide.err;
}

TEST(MirelprobeBatch, TheKeywordReportNamesWhatEachKeywordHits) {
  Corpus corpus;
  // "hd" hits two machines, once inside "uhd" and once as a word. "g41" and "express" stand in the
  // same adapter name, so either can go without changing a verdict, because the other still hits.
  // "q35" hits nothing.
  const std::string list = corpus.dir.Write("k.json", R"(["hd", "g41", "express", "q35"])");
  const RunResult text = RunTool({"--replay", corpus.root, "--keywords", list, "--keyword-report"});
  ASSERT_EQ(text.status, kExitOk) << text.err;
  for (const char* part : {
           "over 3 machines:\n",
           "\n1. \"hd\": hits 2 machines, 2 adapter names, 1 of them only inside a word; removing it would change 2 "
           "verdicts\n     \"Intel(R) UHD Graphics 630\"  (inside the word \"uhd\")\n     \"AMD Radeon HD 7850\"\n",
           "\n2. \"g41\": hits 1 machine, 1 adapter name; removing it would change no verdict\n",
           "\n3. \"express\": hits 1 machine, 1 adapter name; removing it would change no verdict\n",
           "\n4. \"q35\": hits nothing\n", "\nHit nothing: \"q35\"\n",
           "alone would change no verdict: \"g41\", \"express\"\n"}) {
    EXPECT_NE(text.out.find(part), std::string::npos) << part << "\n" << text.out;
  }
  const RunResult json = RunTool({"--replay", corpus.root, "--keywords", list, "--keyword-report", "--json"});
  ASSERT_EQ(json.status, kExitOk) << json.err;
  const rapidjson::Document doc = Validated("keywordReport", json.out);
  EXPECT_EQ(doc["machines"].GetUint(), 3u);
  const auto& hd = doc["report"][0];
  EXPECT_EQ(hd["machines"].GetUint(), 2u);
  EXPECT_TRUE(hd["insideWord"].GetBool());
  EXPECT_STREQ(hd["names"][0]["insideWord"].GetString(), "uhd");
  // Marked for each name and not only for the keyword: "HD" in the second name is a word of its
  // own, so the member is left out there.
  EXPECT_FALSE(hd["names"][1].HasMember("insideWord"));
  EXPECT_EQ(hd["decides"].GetUint(), 2u);
  EXPECT_EQ(doc["report"][1]["decides"].GetUint(), 0u) << "\"express\" still decides without it";
  EXPECT_EQ(doc["report"][3]["machines"].GetUint(), 0u);
  // The built-in list has a report too.
  EXPECT_EQ(RunTool({"--replay", corpus.root, "--keyword-report"}).status, kExitOk);
}

TEST(MirelprobeBatch, AnExpectFileIsRefusedOrReplacedCleanly) {
  Corpus corpus;
  const std::string expect = corpus.dir.Path("e.expect.json");
  ASSERT_EQ(RunTool({"--replay", corpus.root, "--write-expect", expect}).status, kExitOk);
  // A refusal under --json is one error object; the file stays.
  const RunResult refused = RunTool({"--replay", corpus.root, "--write-expect", expect, "--json"});
  EXPECT_EQ(refused.status, kExitCapture);
  const rapidjson::Document error = Validated("error", refused.out);
  EXPECT_NE(std::string(error["error"]["message"].GetString()).find("exists; add --force"), std::string::npos);
  // Two snapshots of one name: a named file beside a folder's own.
  const RunResult twice =
      RunTool({"--replay", corpus.dir.Path("corpus/a"), corpus.dir.Path("corpus/b"), "--write-expect",
               corpus.dir.Path("x.expect.json"), "--json"});
  EXPECT_EQ(twice.status, kExitCapture);
  EXPECT_NE(Validated("error", twice.out)["error"]["message"].GetString(), std::string());
  // A replaced file keeps its mode.
  fs::permissions(expect, fs::perms::owner_read | fs::perms::group_read);
  ASSERT_EQ(RunTool({"--replay", corpus.root, "--write-expect", expect, "--force"}).status, kExitOk);
  EXPECT_EQ(fs::status(expect).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::group_read);
  // Several --replay options add up.
  const RunResult several = RunTool({"--replay", corpus.dir.Path("corpus/a"), "--replay", corpus.dir.Path("corpus/b")});
  EXPECT_EQ(several.status, kExitOk);
  // The same two files called m.json are accepted when no expect file is written, and each has its
  // own line in the table.
  EXPECT_EQ(TableLines(several.out), 2u) << several.out;
}

TEST(MirelprobeListWarnings, AHitIsInsideAWordOnlyWhenNoOccurrenceStandsAlone) {
  // The name is given already lowered, as it is when keywords are searched. What counts is whether
  // some occurrence stands free on both sides: "uhd hd" has one inside a word and one alone, and
  // the one alone decides. Digits and letters beyond ASCII continue a word, so "r5" lies inside
  // "r520".
  const struct {
    const char* name;
    std::u16string keyword;
    std::u16string lowered;
    bool inside;
    std::u16string word;
  } cases[] = {
      {"inside a word", u"hd", u"intel(r) uhd graphics 630", true, u"uhd"},
      {"a whole word", u"hd", u"amd radeon hd 7850", false, u""},
      {"a trailing space still meets the word", u"hd ", u"intel(r) uhd graphics 630", true, u"uhd"},
      {"one whole occurrence is enough", u"hd", u"uhd hd", false, u""},
      {"digits after it", u"r5", u"amd radeon r520", true, u"r520"},
      {"letters beyond ASCII count as a word", u"md", u"\u00e4md", true, u"\u00e4md"},
      {"an empty keyword", u"", u"anything", false, u""},
      {"white space alone", u" ", u"a b", false, u""},
      {"no hit", u"gtx", u"amd radeon", false, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::u16string word;
    EXPECT_EQ(InsideWord(c.keyword, c.lowered, &word), c.inside);
    // The word is set for a hit inside one. In the other rows the string is not looked at, so the
    // function may leave it as it is.
    if (c.inside) {
      EXPECT_TRUE(word == c.word) << mirel::ConvertWideToUtf8(word);
    }
  }
}

// A repeated keyword is searched once, through its first: it carries no hits of
// its own and is warned about only as a repeat; names are counted once per keyword.
TEST(MirelprobeListWarnings, RepeatsAreSearchedOnceThroughTheirFirst) {
  // Builds a machine from names separated by "|", one adapter for each, with rising indexes. The
  // text goes through the parser, so the machine is one that a snapshot could really contain.
  auto machineOf = [](const std::string& names) {
    std::string adapters;
    int index = 0;
    for (std::size_t at = 0; at < names.size();) {
      // The last name has no separator after it: find gives npos, min turns that into the size,
      // and the step below then passes the end and stops the loop.
      const std::size_t end = std::min(names.find('|', at), names.size());
      adapters += std::string(index ? "," : "") + R"({"index": )" + std::to_string(index) + R"(, "description": ")" +
                  names.substr(at, end - at) + R"(", "vendorId": 1, "deviceId": 2})";
      ++index;
      at = end + 1;
    }
    const SnapshotRead read =
        ParseSnapshot(R"({"format": "mirelprobe-snapshot", "version": 1, "adapters": [)" + adapters + "]}");
    EXPECT_TRUE(read.ok) << read.error;
    return read.machine;
  };
  // The same name stands on both adapters of the first machine and again on the second machine.
  // Counted once it leaves two names for "hd", although three adapters bear the first one and four
  // adapters are hit in all.
  const Machine a = machineOf("Intel UHD 630|Intel UHD 630");
  const Machine b = machineOf("Intel UHD 630|AMD Radeon HD");
  const mirel::KeywordList list{u"hd", u"gtx", u"hd", u"hd"};
  const std::vector<KeywordUse> uses = UseOfKeywords({&a, &b}, list);
  ASSERT_EQ(uses.size(), 4u);
  EXPECT_EQ(uses[0].machines, 2u);
  EXPECT_EQ(uses[0].names, (std::vector<std::u16string>{u"Intel UHD 630", u"AMD Radeon HD"}));
  // Runs parallel to the names: "hd" lies inside "UHD" in the first and stands alone in the
  // second, so the count of hits inside a word is 1.
  EXPECT_EQ(uses[0].inside, (std::vector<bool>{true, false}));
  EXPECT_EQ(uses[0].insideCount, 1u);
  EXPECT_EQ(uses[0].repeats, KeywordUse::kNoRepeat);
  for (const std::size_t k : {2u, 3u}) {
    SCOPED_TRACE(k);
    EXPECT_EQ(uses[k].repeats, 0u);
    EXPECT_TRUE(uses[k].names.empty());
    // Compares addresses: for a repeat the function returns the entry of its first occurrence and
    // not a copy or an empty one. For that entry itself there is no repeat to follow.
    EXPECT_EQ(&HitsOf(uses, k), &uses[0]);
  }
  // For each position the index where its keyword first occurs, counted from 0. "gtx" is its own
  // first, and the later "hd" entries both point to 0.
  EXPECT_EQ(FirstOccurrences(list), (std::vector<std::size_t>{0, 1, 0, 0}));

  std::vector<std::string> codes;
  for (const Note& n : UseWarnings(list, uses, true)) codes.push_back(n.code);
  // The first "hd" decides nothing: its repeats would take over.
  EXPECT_EQ(codes, (std::vector<std::string>{"keyword-inside-word", "keyword-decides-nothing", "keyword-no-hit"}));
  codes.clear();
  for (const Note& n : EntryWarnings(list)) codes.push_back(n.code);
  EXPECT_EQ(codes, (std::vector<std::string>{"keyword-duplicate", "keyword-duplicate"}));
}

// Past three of one code the rest are a count, and their texts are never made.
TEST(MirelprobeListWarnings, ManyOfAKindBecomeACount) {
  NoteList notes;
  int made = 0;
  for (int i = 0; i < 10; ++i) {
    // Even numbers go to "a" and odd ones to "b", five each, so each code is past three by two.
    // The text is passed as a function, and made counts how often it was called.
    notes.Add(i % 2 ? "b" : "a", [&] { return std::to_string(++made); });
  }
  notes.Add("c", [&] { return std::string("alone"); });
  std::vector<std::string> texts;
  for (const Note& n : notes.Take()) texts.push_back(n.code + ":" + n.text);
  // Three texts for each of two codes. The note for "c" does not touch the counter, and the four
  // that were dropped never called their function.
  EXPECT_EQ(made, 6);
  // The count follows directly behind the third text of its code: "and 2 more" for "a" comes after
  // "a:5" and before "b:6", although the fourth "a" was added after that.
  EXPECT_EQ(texts, (std::vector<std::string>{"a:1", "b:2", "a:3", "b:4", "a:5", "a:and 2 more like the above (a)", "b:6",
                                             "b:and 2 more like the above (b)", "c:alone"}));
}

// On a terminal the text is wrapped to its width: the program runs on a
// pseudo-terminal of a set width (script(1), from Debian's essential bsdutils).
TEST(MirelprobeBinary, TextFitsTheTerminalItRunsOn) {
  TempDir dir("test");
  // Long warnings on standard error: a name hit inside a word, capitals, a blank.
  const std::string keywords = dir.Write("k.json", R"(["geforce gtx 1650 with max-q design", "R5", " ", "r5"])");
  const struct {
    const char* name;
    std::string args;
    const char* says;
  } runs[] = {
      {"a report", " --replay " + Snapshot("keyword-second-adapter.json"), "\n  unsupported: yes: keyword \"r5\""},
      {"the help", " --help", "\n  --output FILE"},
      {"warnings", " --replay " + Snapshot("keyword-second-adapter.json") + " --keywords " + keywords, "warning: "},
  };
  for (const auto& r : runs) {
    // Two widths, neither of them 80, so a program that ignored the terminal and used a fixed
    // width of 80 would overrun the narrow one.
    for (const int columns : {60, 100}) {
      SCOPED_TRACE(std::string(r.name) + " at " + std::to_string(columns));
      const std::string out = dir.Path("out");
      // stty sets the width inside the new terminal before the program starts there. The command
      // is later put in single quotes, so the paths and arguments must not contain one.
      const std::string inner = "stty cols " + std::to_string(columns) + "; " + std::string(MIRELPROBE_EXE) + r.args;
      // -e passes on the exit status of the command, which the checks below need, -c names the
      // command and -q leaves out script's own messages. Both streams of the program go to the
      // pseudo-terminal, so the warnings are held to the width as well.
      const int raw = std::system(("script -qec '" + inner + "' /dev/null >" + out + " 2>&1").c_str());
      ASSERT_TRUE(WIFEXITED(raw));
      ASSERT_EQ(WEXITSTATUS(raw), kExitOk) << ReadAll(out);
      std::string text = ReadAll(out);
      // A terminal turns each newline into a carriage return and a newline. The carriage return
      // would count as one more column, and a blank at the end of a line would go unnoticed behind
      // it.
      text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
      ExpectFitsColumns(text, static_cast<std::size_t>(columns));
      EXPECT_NE(text.find(r.says), std::string::npos) << text;
    }
  }
}
