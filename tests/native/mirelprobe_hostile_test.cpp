// mirelprobe against files made to hurt it: nothing they hold reaches the
// terminal raw, --json stays UTF-8 whatever they hold, and the readers' limits
// refuse what no real file holds with the status of the file at fault.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "alloc_fail.h"
#include "exit_status.h"
#include "hostile_files.h"
#include "mirelprobe_schema_text.h"
#include "reader_limits.h"
#include "terminal_text.h"
#include "text_format.h"
#include "tool_run.h"
#include "tool_test.h"

using namespace mirelprobe;
using mirel_test::RawControl;
using mirel_test::RunTool;
using mirel_test::TempDir;
using mirel_test::ToolRun;

namespace {

// Without the encoding flag rapidjson copies the bytes of strings unchecked, and a document with
// bad UTF-8 would still parse.
bool ParsesAsUtf8(const std::string& json) {
  rapidjson::Document doc;
  doc.Parse<rapidjson::kParseValidateEncodingFlag>(json.c_str(), json.size());
  return !doc.HasParseError();
}

// A terminal payload: set the window title, clear the screen, a fake line, a CSI
// in its C1 form, a right-to-left override and an isolate. Escaped in JSON text.
const std::string kPayload = "\\u001b]0;owned\\u0007\\u001b[2J\\nFAKE LINE\\u009b31m\\u202egnp.exe\\u2066x\\u2069";

// Puts text into four context fields, each behind its own two letters (FI, CA, TV, DV), so that a
// test can tell from the output which field was shown. Both arguments go in as they are: quotes,
// backslashes and control characters must already be escaped for JSON, while bad bytes pass
// through on purpose.
std::string Snapshot(const std::string& text, const std::string& name) {
  return "{\"format\": \"mirelprobe-snapshot\", \"version\": 1, \"factoryInterface\": \"FI" + text +
         "\", \"capturedAt\": \"CA" + text + "\", \"toolVersion\": \"TV" + text + "\", \"dllFileVersion\": \"DV" +
         text + "\", \"windows\": {\"major\": 10, \"minor\": 0, \"build\": 19045}, \"adapters\": [{\"index\": 0, "
         "\"description\": \"" + name + "\", \"vendorId\": \"0x8086\", \"deviceId\": \"0x3E92\"}]}";
}

}  // namespace

TEST(MirelprobeEscape, ControlsAndBidiBecomeEscapesInOneNotation) {
  struct Case {
    const char* name;
    std::string in;
    std::string bare;
    std::string quoted;
  };
  // Ranges are tried at their ends and just outside: U+009F is escaped and U+00A0 stays, U+202E is
  // escaped and U+202F stays, U+2065 and U+206A stay around the isolates. Some literals are split
  // in two because a hex escape takes in every hex digit after it: "\xff" followed directly by b
  // would be read as one number.
  const std::vector<Case> cases = {
      {"plain text stays", "Intel(R) UHD 630", "Intel(R) UHD 630", "\"Intel(R) UHD 630\""},
      {"escape and bell", "\x1b]0;t\x07", "\\x1B]0;t\\x07", "\"\\x1B]0;t\\x07\""},
      {"line feed, return, tab", "a\nb\rc\td", "a\\x0Ab\\x0Dc\\x09d", "\"a\\x0Ab\\x0Dc\\x09d\""},
      {"last C0 and first printable", "\x1f ", "\\x1F ", "\"\\x1F \""},
      {"tilde and DEL", "~\x7f", "~\\x7F", "\"~\\x7F\""},
      {"C1 from first to last", "\xc2\x80\xc2\x9b\xc2\x9f", "\\u0080\\u009B\\u009F", "\"\\u0080\\u009B\\u009F\""},
      {"no-break space after C1", "\xc2\xa0", "\xc2\xa0", "\"\xc2\xa0\""},
      {"marks: ALM, LRM, RLM", "\xd8\x9c\xe2\x80\x8e\xe2\x80\x8f", "\\u061C\\u200E\\u200F", "\"\\u061C\\u200E\\u200F\""},
      {"separators and overrides", "\xe2\x80\xa8\xe2\x80\xae", "\\u2028\\u202E", "\"\\u2028\\u202E\""},
      {"narrow space after the overrides", "\xe2\x80\xaf", "\xe2\x80\xaf", "\"\xe2\x80\xaf\""},
      {"isolates", "\xe2\x81\xa6\xe2\x81\xa9", "\\u2066\\u2069", "\"\\u2066\\u2069\""},
      {"around the isolates", "\xe2\x81\xa5\xe2\x81\xaa", "\xe2\x81\xa5\xe2\x81\xaa", "\"\xe2\x81\xa5\xe2\x81\xaa\""},
      {"letters beyond ASCII", "R\xc3\xa4" "dy \xe6\x98\xbe\xe5\x8d\xa1 \xf0\x9f\x98\x80", "R\xc3\xa4" "dy \xe6\x98\xbe\xe5\x8d\xa1 \xf0\x9f\x98\x80",
       "\"R\xc3\xa4" "dy \xe6\x98\xbe\xe5\x8d\xa1 \xf0\x9f\x98\x80\""},
      {"bad UTF-8 as U+FFFD", "a\xff" "b\xc2", "a\xef\xbf\xbd" "b\xef\xbf\xbd", "\"a\xef\xbf\xbd" "b\xef\xbf\xbd\""},
      {"an encoded C1 is no escape of its own", "\xc2\x9b", "\\u009B", "\"\\u009B\""},
      {"quote and backslash only when quoted", "C:\\a \"b\"", "C:\\a \"b\"", "\"C:\\\\a \\\"b\\\"\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Escape(c.in, false), c.bare);
    EXPECT_EQ(Shown(c.in), c.bare);
    EXPECT_EQ(Quote(c.in), c.quoted);
    EXPECT_EQ(RawControl(Escape(c.in, false)), "");
  }
  // Whole lines keep their line feeds, and nothing else.
  EXPECT_EQ(Escape("one\r\ntwo\n\x1b", false, true), "one\\x0D\ntwo\n\\x1B");
  // UTF-16 text takes the same road.
  EXPECT_EQ(Quote(std::u16string(u"a\u202Eb\u001B")), "\"a\\u202Eb\\x1B\"");
  // A keyword named in a line: whole up to 64 units, else its start and length.
  EXPECT_EQ(QuoteStart(std::u16string(64, u'k')), "\"" + std::string(64, 'k') + "\"");
  // One unit over the limit is enough to cut: 64 are shown and the length given is that of the
  // whole keyword, 65.
  EXPECT_EQ(QuoteStart(std::u16string(65, u'k')), "\"" + std::string(64, 'k') + "\"... (65 units)");
  // The limit counts units of the keyword, not characters printed: with 2, the escape character
  // and x are kept, though they print as five characters.
  EXPECT_EQ(QuoteStart(u"\u001Bxy", 2), "\"\\x1Bx\"... (3 units)");
}

// Sends one payload through the places a file can bring text from: context fields, an adapter's
// name, a report's mode, keywords, file names and an expect file. Standard output and standard
// error are both checked, since errors and notices carry file text too.
TEST(MirelprobeEscape, NothingFromAFileReachesTheTerminalRaw) {
  TempDir dir("escape");
  const std::string snapshot = dir.Write("s.json", Snapshot(kPayload, "AN" + kPayload));
  // A report whose mode is the payload: its error message names the mode.
  const std::string report = dir.Write(
      "r.json", "{\"tool\": \"mirelprobe\", \"reportVersion\": 3, \"mode\": \"MO" + kPayload + "\", \"adapters\": []}");
  // The capitals in KW matter: a keyword with capital letters draws a message that quotes it, so
  // the payload reaches standard error as well as the report.
  const std::string keywords = dir.Write("k.json", "[\"KW" + kPayload + "\", \"an\", \"an\"]");
  // File names from a folder walk, and names an expect file holds.
  const std::string folder = dir.Path("corpus");
  // The payload inside the files is escaped for JSON, but a file name holds the bytes themselves:
  // an escape character, a line feed and U+202E. The file system must allow such names. This
  // snapshot is good, so the name is shown for a file that could be read.
  dir.Write("corpus/FN\x1b[2J\nFAKE LINE\xe2\x80\xae.json", Snapshot("", "Intel"));
  // A lone brace is no complete JSON, so this name has to come out by way of an unreadable file.
  dir.Write("corpus/broken\x1b[1m.json", "{");
  // The expect file's own name reaches the text as the command line gave it: the
  // last escaping of the tool's output catches it there.
  const std::string expect = dir.Write(
      "e\x1b[1m.expect.json", "{\"format\": \"mirelprobe-expect\", \"version\": 2, \"verdicts\": [{\"snapshot\": \"EX" +
                           kPayload + "\", \"discrete\": false, \"unsupported\": false, \"name\": \"EN" + kPayload + "\"}]}");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> fields;  // each must be in the output, escaped
  };
  // The summary row looks for "an" where the report row has "AN", as the summary shows the
  // adapter's name in lower case. The fields are searched in their escaped form, so a match proves
  // both that the text was shown and how.
  const std::vector<Case> cases = {
      {"report of a snapshot", {"--replay", snapshot}, {"FI\\x1B]0;owned", "CA\\x1B]0;owned", "TV\\x1B]0;owned", "DV\\x1B]0;owned", "AN\\x1B]0;owned"}},
      {"with a keyword file", {"--replay", snapshot, "--keywords", keywords}, {"KW\\x1B]0;owned"}},
      {"summary", {"--replay", snapshot, "--summary"}, {"an\\x1B]0;owned"}},
      {"mode in an error", {"--replay", report}, {"MO\\x1B]0;owned"}},
      {"batch with file names", {"--replay", folder, "--expect", expect}, {"FN\\x1B[2J\\x0AFAKE LINE\\u202E.json", "broken\\x1B[1m.json", "EX\\x1B]0;owned", "e\\x1B[1m.expect.json"}},
      {"keyword report", {"--replay", snapshot, "--keywords", keywords, "--keyword-report"}, {"KW\\x1B]0;owned"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun r = RunTool(c.args);
    EXPECT_EQ(RawControl(r.out), "");
    EXPECT_EQ(RawControl(r.err), "");
    const std::string both = r.out + r.err;
    // Without this search a case whose output left the payload out would pass the checks above
    // while showing nothing. The streams are joined because a case need not say which one carries
    // its field.
    for (const std::string& f : c.fields) EXPECT_NE(both.find(f), std::string::npos) << f << "\n" << both;
    // The payload's line feed never starts a line of its own.
    EXPECT_EQ(("\n" + both).find("\nFAKE LINE"), std::string::npos) << both;
  }
}

// Bad bytes get no refusal here: the tool has to replace them, in its errors as in its reports,
// since a consumer of --json may reject the whole document over one of them.
TEST(MirelprobeEscape, JsonFromBadUtf8ParsesAsUtf8) {
  TempDir dir("utf8");
  const std::string bad = "\xff\xc0\xaf\xed\xa0\x80";  // a stray byte, an overlong '/', an encoded surrogate
  const std::string snapshot = dir.Write("s.json", Snapshot(bad, "AN" + bad));
  const std::string keywords = dir.Write("k.json", "[\"KW" + bad + "\", \"an\"]");
  const std::string report = dir.Write(
      "r.json", "{\"tool\": \"mirelprobe\", \"reportVersion\": 3, \"mode\": \"MO" + bad + "\", \"adapters\": []}");
  // The overlong slash in the name is the bytes C0 AF, not 2F, so the file system takes it as part
  // of one name and not as a folder.
  dir.Write("corpus/a" + bad + ".json", Snapshot(bad, "Intel"));
  const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
      {"report", {"--replay", snapshot, "--keywords", keywords, "--json"}},
      {"error", {"--replay", report, "--json"}},
      {"batch", {"--replay", dir.Path("corpus"), "--keywords", keywords, "--json"}},
      {"keyword report", {"--replay", snapshot, "--keywords", keywords, "--keyword-report", "--json"}},
  };
  for (const auto& [name, args] : cases) {
    SCOPED_TRACE(name);
    const ToolRun r = RunTool(args);
    EXPECT_TRUE(ParsesAsUtf8(r.out)) << r.out;
    // Output that merely dropped the bad text would be UTF-8 too; the replacement character shows
    // that the text came through.
    EXPECT_NE(r.out.find("\xef\xbf\xbd"), std::string::npos) << "the bad bytes became U+FFFD";
  }
}

namespace {

// The object is left open after a comma: the caller adds at least one more member and the closing
// brace.
std::string Head() { return R"({"format": "mirelprobe-snapshot", "version": 1, )"; }

// Gives the member without a comma or closing brace, with indexes 0 to n - 1. The ids are plain
// numbers here and hex strings in Snapshot; the reader takes both.
std::string Adapters(std::size_t n) {
  std::string s = "\"adapters\": [";
  for (std::size_t i = 0; i < n; ++i) {
    s += (i ? ", " : "") + std::string("{\"index\": ") + std::to_string(i) +
         ", \"description\": \"a\", \"vendorId\": 1, \"deviceId\": 2}";
  }
  return s + "]";
}

// The indexes start at from so that they can follow on from the adapters: Adapters(62) with
// Failures(62, 2) uses 0 to 63 once each.
std::string Failures(std::size_t from, std::size_t n) {
  std::string s = "\"descFailures\": [";
  for (std::size_t i = 0; i < n; ++i) {
    s += (i ? ", " : "") + std::string("{\"index\": ") + std::to_string(from + i) + ", \"hr\": \"0x80004005\"}";
  }
  return s + "]";
}

// The innermost array is empty, so the result has exactly depth levels, to which the caller's own
// enclosing arrays and objects are added.
std::string Nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// A report with entries empty keywords: eleven values besides them.
std::string ReportWithEntries(std::size_t entries) {
  // The eleven are the outer object, five member names and the five values they name: the reader's
  // count takes in names as well.
  std::string s = R"({"tool": "mirelprobe", "reportVersion": 3, "adapters": [], "keywords": {"entries": [)";
  for (std::size_t i = 0; i < entries; ++i) s += i ? ",\"\"" : "\"\"";
  return s + "]}}";
}

}  // namespace

// Runs each file of the shared list with the good base snapshot at hand, and compares the status
// with the one the list gives for it. A refusal must also say why, in one line.
TEST(MirelprobeLimits, HostileFilesEndWithTheStatusOfTheFileAtFault) {
  TempDir dir("hostile");
  const std::string base = dir.Write("base.json", mirel_test::HostileBaseSnapshot());
  for (const mirel_test::HostileFile& f : mirel_test::HostileFiles()) {
    SCOPED_TRACE(f.name);
    // The content is built by a call when its turn comes, so the list itself need not hold the
    // large files.
    const std::string path = dir.Write(std::string(f.name) + ".json", f.bytes());
    const ToolRun r = RunTool(mirel_test::HostileArgs(f, path, base));
    EXPECT_EQ(r.status, f.status) << r.err;
    if (f.status != kExitOk) {
      EXPECT_NE(r.err.find(f.says), std::string::npos) << r.err;
      // The first line feed is also the last character, so the message is one finished line.
      EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }
  }
}

// Most limits are tried in pairs: a file exactly at the bound must be read and one a single step
// past it refused, with the status of its kind of file. A check off by one fails one of the two.
TEST(MirelprobeLimits, EachLimitHoldsAtItsBoundAndRefusesPastIt) {
  TempDir dir("limits");
  const std::string base = dir.Write("base.json", mirel_test::HostileBaseSnapshot());
  // As long as a context text may be; the cases add one more "v" to pass the bound.
  const std::string text256(kMostContextBytes, 'v');
  const std::string snapshotTail = Adapters(1) + "}";
  // Spaces after the closing brace change the size and nothing else, so only the byte limit can
  // refuse the file. The size asked for must not be smaller than the snapshot itself, or the
  // unsigned subtraction wraps.
  auto padded = [&](std::size_t size) {
    const std::string s = Head() + snapshotTail;
    return s + std::string(size - s.size(), ' ');
  };
  struct Case {
    const char* name;
    std::string file;
    const char* option;  // how the file is given: "--replay", "--keywords" or "--expect"
    int status;
    const char* says;
  };
  // The outer object or array is the first level, so 31 nested arrays reach 32 and 32 of them
  // reach 33. The offset expected follows from the text: Head() is 48 bytes and "extra": with its
  // space is 9, so the arrays start at offset 57 and the 32nd opens at 57 + 31 = 88, column 89. In
  // the keyword cases the enclosing array counts as one value, hence the - 1. The report of spaces
  // alone is no JSON, yet its size is what gets named: that check comes first.
  const std::vector<Case> cases = {
      {"adapters and failures at the DLL's bound", Head() + Adapters(62) + ", " + Failures(62, 2) + "}", "--replay", kExitOk, ""},
      {"one failure past it", Head() + Adapters(64) + ", " + Failures(64, 1) + "}", "--replay", kExitSnapshot,
       "adapters: 65 adapters and failed descriptions, more than the 64"},
      {"a context text as long as read", Head() + "\"capturedAt\": \"" + text256 + "\", " + snapshotTail, "--replay", kExitOk, ""},
      {"capturedAt past it", Head() + "\"capturedAt\": \"" + text256 + "v\", " + snapshotTail, "--replay", kExitSnapshot,
       "capturedAt: longer than 256 bytes"},
      {"toolVersion past it", Head() + "\"toolVersion\": \"" + text256 + "v\", " + snapshotTail, "--replay", kExitSnapshot,
       "toolVersion: longer than 256 bytes"},
      {"dllFileVersion past it", Head() + "\"dllFileVersion\": \"" + text256 + "v\", " + snapshotTail, "--replay",
       kExitSnapshot, "dllFileVersion: longer than 256 bytes"},
      {"factoryInterface past it", Head() + "\"factoryInterface\": \"" + text256 + "v\", " + snapshotTail, "--replay",
       kExitSnapshot, "factoryInterface: longer than 256 bytes"},
      {"a report's mode past it", R"({"tool": "mirelprobe", "reportVersion": 3, "mode": ")" + text256 + "v\"}", "--replay",
       kExitSnapshot, "mode: longer than 256 bytes"},
      {"nesting as deep as read", Head() + "\"extra\": " + Nested(31) + ", " + snapshotTail, "--replay", kExitOk, ""},
      {"one level deeper", Head() + "\"extra\": " + Nested(32) + ", " + snapshotTail, "--replay", kExitSnapshot,
       "nested deeper than 32 arrays and objects (at line 1, column 89, offset 88)"},
      {"a snapshot of its byte limit", padded(kMaxSnapshotBytes), "--replay", kExitOk, ""},
      {"one byte past", padded(kMaxSnapshotBytes + 1), "--replay", kExitSnapshot,
       "larger than 1 MiB, mirelprobe's own limit for a snapshot"},
      {"a report of the most values, past a snapshot's bytes", ReportWithEntries(kMostReportValues - 11), "--replay",
       kExitOk, ""},
      {"one value more", ReportWithEntries(kMostReportValues - 10), "--replay", kExitSnapshot,
       "more than 327680 values"},
      {"a report past its byte limit", std::string(kMaxReportBytes + 1, ' '), "--replay", kExitSnapshot,
       "larger than 56 MiB, mirelprobe's own limit for a report"},
      {"keywords of the most values", mirel_test::DistinctKeywords(kMostKeywordValues - 1), "--keywords", kExitOk, ""},
      {"one keyword more", mirel_test::DistinctKeywords(kMostKeywordValues), "--keywords", kExitKeywordFile,
       "more than 262144 values"},
      {"keywords as deep as read", "[\"x\", " + Nested(31) + "]", "--keywords", kExitOk, ""},
      {"keywords one level deeper", "[\"x\", " + Nested(32) + "]", "--keywords", kExitKeywordFile,
       "nested deeper than 32 arrays and objects"},
      {"an expect file as deep as read",
       R"({"format": "mirelprobe-expect", "version": 2, "extra": )" + Nested(31) + R"(, "verdicts": []})", "--expect", kExitOk, ""},
      {"an expect file of more values than read",
       R"({"format": "mirelprobe-expect", "version": 2, "extra": )" + mirel_test::Zeros(kMostExpectValues) + "}", "--expect",
       kExitExpectFile, "more than 8388608 values"},
      {"an expect file one level deeper", R"({"format": "mirelprobe-expect", "version": 2, "extra": )" + Nested(32) + "}",
       "--expect", kExitExpectFile, "nested deeper than 32 arrays and objects"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one path, so a case must have run before the next one is written.
    const std::string path = dir.Write("f.json", c.file);
    const std::string option = c.option;
    // A keyword or expect file is read beside a snapshot; the good base makes the file under test
    // the only one that can be refused.
    const std::vector<std::string> args =
        option == "--replay" ? std::vector<std::string>{"--replay", path} : std::vector<std::string>{"--replay", base, option, path};
    const ToolRun r = RunTool(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status != kExitOk) {
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
  }
}

// Ties the limits to one another: a snapshot near its bound with the largest keyword file must not
// give a report that the tool then refuses to read. Raising the snapshot's or the keyword file's
// limit alone can break this.
TEST(MirelprobeLimits, TheLargestReportTheToolWritesReadsBack) {
  TempDir dir("largest");
  const std::string snapshot = dir.Write("s.json", mirel_test::SnapshotNearTheLimit());
  const std::string keywords = mirel_test::LargestKeywordFile();
  // Were the keyword file itself over its limit, the first run would fail before it made a report.
  ASSERT_LE(keywords.size(), kMaxKeywordBytes);
  const std::string keywordFile = dir.Write("k.json", keywords);

  const ToolRun made = RunTool({"--replay", snapshot, "--keywords", keywordFile, "--json"});
  ASSERT_EQ(made.status, kExitOk) << made.err;
  // With the limit at 56 MiB, the report has to be larger than 44 MiB.
  EXPECT_GT(made.out.size(), kMaxReportBytes - (std::size_t{12} << 20)) << "near the limit, or the test proves little";
  EXPECT_LE(made.out.size(), kMaxReportBytes);
  const std::string report = dir.Write("r.json", made.out);
  // The report now stands in for the snapshot, and no keyword file is given: what is needed must
  // come from the report.
  const ToolRun again = RunTool({"--replay", report, "--json"});
  EXPECT_EQ(again.status, kExitOk) << again.err;  // 16 if the verdict it recorded were not the one it gives
  // Its own report adds no more than the verdict it recorded, so it reads back too.
  EXPECT_LE(again.out.size(), made.out.size() + 1024);
}

// Repeats one batch run while allocations fail at different points. Whatever point is hit, the run
// must end with one of three statuses, and a failure laid to the expect file must name that file.
TEST(MirelprobeLimits, MemoryRunningOutWhileAFileIsReadIsThatFilesStatus) {
  TempDir dir("exhausted");
  const std::string folder = dir.Path("corpus");
  dir.Write("corpus/m.json", mirel_test::HostileBaseSnapshot());
  const std::string expect = dir.Write("e.json", R"({"format": "mirelprobe-expect", "version": 2, "verdicts": []})");
  const std::vector<std::string> args = {"--replay", folder, "--expect", expect};
  // Shows first that the inputs are good, so that a later failure can come only from the memory.
  ASSERT_EQ(RunTool(args).status, kExitOk);
  std::size_t expectFailures = 0;
  const std::size_t failures = mirel_test::ForEachAllocationFailure([&](std::size_t n) {
    // New strings for each round, so that a message left from an earlier one cannot satisfy the
    // search below.
    std::string out, err;
    const int status = mirelprobe::Run(args, out, err);
    // A run that met no failed allocation says nothing about running out of memory, so its status
    // is not judged.
    if (!mirel_test::AllocationFailed()) return;
    // The tool's own failure, the snapshot's (in a batch, an unreadable one) or the expect file's.
    EXPECT_TRUE(status == kExitInternal || status == kExitSnapshot || status == kExitExpectFile) << "allocation " << n;
    if (status == kExitExpectFile) {
      ++expectFailures;
      EXPECT_NE(err.find(expect + ": too large for the memory left"), std::string::npos) << err;
    }
  });
  // Both counts guard against an empty success: if no allocation had failed, or none while the
  // expect file was read, the checks inside would not have run.
  EXPECT_GT(failures, 0u);
  EXPECT_GT(expectFailures, 0u);
}

// A keyword may be nearly as long as its file, and messages repeat it, so the output must stay
// short whatever the length. The same keyword is given twice to draw the message about repeats as
// well.
TEST(MirelprobeLimits, AHugeKeywordIsNamedByItsStart) {
  TempDir dir("huge_keyword");
  const std::string huge(100000, 'K');
  const std::string keywords = dir.Write("k.json", "[\"" + huge + "\", \"" + huge + "\"]");
  const ToolRun r = RunTool({"--replay", dir.Write("s.json", mirel_test::HostileBaseSnapshot()), "--keywords", keywords});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  // The first 64 units, then the full length: the same form QuoteStart gives. Elements are
  // numbered from 1 in the messages.
  const std::string named = "\"" + std::string(64, 'K') + "\"... (100000 units)";
  // The capitals and the repeat on standard error, the list in the report: each names it by its start.
  EXPECT_NE(r.err.find("element 1 " + named + " has capital letters"), std::string::npos) << r.err.substr(0, 400);
  EXPECT_NE(r.err.find("element 2 " + named + " repeats element 1"), std::string::npos) << r.err.substr(0, 400);
  EXPECT_NE(r.out.find(named), std::string::npos);
  // One full copy of the keyword alone would take 100000 bytes, so this bound catches a place that
  // still prints it whole.
  EXPECT_LT(r.out.size() + r.err.size(), std::size_t{8192});
}

// The expected phrases are built from the constants the readers use, so changing a limit fails
// here until the README and the schema say the same.
TEST(MirelprobeLimits, TheReadmeAndTheSchemaStateTheReadersOwnLimits) {
  const std::string readme = mirel_test::Squeezed(mirel_test::ReadAll(MIRELPROBE_SOURCE_DIR "/README.md"));
  const std::string schema = kMirelprobeSchema;
  // The shift drops any part of a MiB, so the text is exact only for limits that are whole MiB.
  const auto mib = [](std::size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; };
  const auto grouped = [](std::size_t n) {
    std::string digits = std::to_string(n);
    // Commas go in from the right, so the positions still to come do not move: 8388608 becomes
    // 8388,608 and then 8,388,608. Stopping at 3 keeps a comma from the front: 327680 becomes
    // 327,680 and no more.
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
  };
  struct Case {
    const char* name;
    std::string readme;
    std::string schema;  // empty: the schema describes no such file
  };
  // The README groups its digits (327,680) and the schema does not (327680), so one limit is
  // written in two ways here.
  const std::vector<Case> cases = {
      {"snapshot bytes", "a snapshot at most " + mib(kMaxSnapshotBytes), "Readers take at most " + mib(kMaxSnapshotBytes)},
      {"adapters", "at most " + std::to_string(kMostAdapters) + " adapters", "at most " + std::to_string(kMostAdapters) + " adapters"},
      {"machine texts", "at most " + std::to_string(kMostContextBytes) + " bytes in each text",
       "Readers take at most " + std::to_string(kMostContextBytes) + " bytes of UTF-8"},
      {"report", "report at most " + mib(kMaxReportBytes) + " and " + grouped(kMostReportValues) + " JSON values",
       "at most " + mib(kMaxReportBytes) + " (what the largest keyword file gives, written out), nesting of at most " +
           std::to_string(kMostJsonDepth) + " arrays and objects, at most " + std::to_string(kMostReportValues) + " JSON values"},
      {"keyword file", "a keyword file at most " + mib(kMaxKeywordBytes) + " and " + grouped(kMostKeywordValues) + " JSON values", ""},
      {"expect file", "expect file at most " + mib(kMaxExpectBytes) + " and " + grouped(kMostExpectValues) + " JSON values",
       "at most " + mib(kMaxExpectBytes) + ", nesting of at most " + std::to_string(kMostJsonDepth) +
           " arrays and objects and at most " + std::to_string(kMostExpectValues) + " JSON values"},
      {"depth", "nesting of at most " + std::to_string(kMostJsonDepth) + " arrays and objects", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(readme.find(c.readme), std::string::npos) << c.readme;
    if (!c.schema.empty()) {
      EXPECT_NE(schema.find(c.schema), std::string::npos) << c.schema;
    }
  }
}
