// mirelprobe's command line: what each form of an option gives, and the one
// line that says what is wrong with a bad one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exit_status.h"
#include "options.h"
#include "tool_run.h"

using namespace mirelprobe;

namespace {

// Five rows of the bad-line table share this text and compare it whole, so it has to match the
// parser's message character for character. It covers a number out of range, a value that is no
// number and a missing value alike.
const char kWidthError[] = "option --width needs COLUMNS: 0 (no wrapping) or a whole number from 40 to 9999";

// The options that differ from the defaults, in a fixed order.
std::string Described(const Options& o) {
  // The result is one line of text, so a table row can state what a command line sets in a single
  // string. An option shows in a comparison only if it has a line here, which a new option needs
  // before a row can check it.
  std::string d;
  // The space goes before every part but the first, so json and summary give "json summary" and
  // untouched options give an empty string.
  auto add = [&](const std::string& part) { d += (d.empty() ? "" : " ") + part; };
  if (o.help) add("help");
  if (o.version) add("version");
  if (o.json) add("json");
  if (o.summary) add("summary");
  if (o.force) add("force");
  if (o.keywordReport) add("keyword-report");
  // Keyed on the flag, not on the file, because the option may stand alone: then the text is
  // "check-sdk=" with nothing after it, which still differs from the option not being given.
  if (o.checkSdk) add("check-sdk=" + o.checkSdkFile);
  if (!o.keywordsFile.empty()) add("keywords=" + o.keywordsFile);
  if (!o.captureFile.empty()) add("capture=" + o.captureFile);
  if (!o.expectFile.empty()) add("expect=" + o.expectFile);
  if (!o.writeExpectFile.empty()) add("write-expect=" + o.writeExpectFile);
  if (!o.htmlFile.empty()) add("html=" + o.htmlFile);
  // Brackets and commas show where each file name ends and in what order the parser kept them,
  // which the row with a, b, c, -d and --x depends on.
  if (!o.replayFiles.empty()) {
    std::string files;
    for (const std::string& f : o.replayFiles) files += (files.empty() ? "" : ",") + f;
    add("replay=[" + files + "]");
  }
  // 0 is a valid width, so the value cannot tell whether the option was given; --width 0 must show
  // as "width=0".
  if (o.widthGiven) add("width=" + std::to_string(o.width));
  return d;
}

}  // namespace

TEST(MirelprobeOptions, EachFormGivesItsOptions) {
  // The replay order in the rows is not simply that of the command line: values taken by --replay
  // come first, then the leftover arguments. For --replay a b --replay=c --json -- -d --x that
  // gives a and c, then b, -d and --x; after -- a leading dash no longer makes an option.
  const struct {
    const char* name;
    std::vector<std::string> args;
    // Written in the order Described adds its parts, not in the order of args: --force --html
    // p.html --json --replay a reads "json force html=p.html replay=[a]".
    const char* options;
  } cases[] = {
      {"nothing", {}, ""},
      {"flags in any order", {"--force", "--html", "p.html", "--json", "--replay", "a"}, "json force html=p.html replay=[a]"},
      {"a value after =", {"--keywords=k.json", "--replay=a"}, "keywords=k.json replay=[a]"},
      {"snapshots after --replay, as further --replay and after --",
       {"--replay", "a", "b", "--replay=c", "--json", "--", "-d", "--x"}, "json replay=[a,c,b,-d,--x]"},
      {"standard input", {"--keywords", "-", "--replay", "a"}, "keywords=- replay=[a]"},
      {"--check-sdk alone", {"--check-sdk", "--json"}, "json check-sdk="},
      {"--check-sdk with its FILE", {"--check-sdk", "MirelPlayer.dll"}, "check-sdk=MirelPlayer.dll"},
      {"--check-sdk's FILE after --", {"--check-sdk", "--", "-odd.dll"}, "check-sdk=-odd.dll"},
      {"--check-sdk reads standard input", {"--check-sdk=-"}, "check-sdk=-"},
      {"the narrowest width", {"--replay", "a", "--width", "40"}, "replay=[a] width=40"},
      {"the widest width", {"--replay", "a", "--width=9999"}, "replay=[a] width=9999"},
      {"no wrapping", {"--replay", "a", "--width", "0"}, "replay=[a] width=0"},
      {"help wins over a bad line", {"--bogus", "-h", "--json", "--json"}, "help json"},
      {"--version", {"--version"}, "version"},
      {"keyword report", {"--replay", "c/", "--keyword-report"}, "keyword-report replay=[c/]"},
      {"expect files", {"--replay", "c/", "--expect", "e.json", "--write-expect", "f.json"},
       "expect=e.json write-expect=f.json replay=[c/]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ParsedOptions parsed = ParseOptions(c.args);
    EXPECT_EQ(parsed.error, "");
    // Comparing the whole text also catches an option that is set without being asked for. In the
    // help row the unknown --bogus and the second --json raise no error, and "help json" is what
    // remains.
    EXPECT_EQ(Described(parsed.options), c.options);
  }
}

TEST(MirelprobeOptions, ABadLineSaysWhatIsWrong) {
  // The width rows include the values just outside the limits, 39 and 10000, while the table above
  // accepts 40, 9999 and 0. Many rows carry --replay a only to satisfy the other rules, so that
  // the fault under test is the one reported; the last row has two faults and expects the first.
  const struct {
    const char* name;
    std::vector<std::string> args;
    // A std::string, since the check of the tool's output joins it to a literal with +, which two
    // char pointers do not allow.
    std::string error;
  } cases[] = {
      {"a width one column too narrow", {"--replay", "a", "--width", "39"}, kWidthError},
      {"a width past the widest", {"--replay", "a", "--width", "10000"}, kWidthError},
      {"a width that is no number", {"--replay", "a", "--width=4x"}, kWidthError},
      {"a negative width", {"--replay", "a", "--width", "-1"}, kWidthError},
      {"a width without its number", {"--replay", "a", "--width"}, kWidthError},
      {"an unknown option", {"--replay", "a", "--verbose"}, "unknown option '--verbose'"},
      {"an unknown short option", {"-x"}, "unknown option '-x'"},
      {"a flag given twice", {"--json", "--json"}, "option --json given twice"},
      {"a value option given twice", {"--replay", "a", "--html", "p", "--html", "q"}, "option --html given twice"},
      {"a flag with a value", {"--json=yes"}, "option --json takes no value"},
      {"a FILE missing at the end", {"--replay", "a", "--capture"}, "option --capture needs a FILE"},
      {"an option where the FILE belongs", {"--keywords", "--json", "--replay", "a"}, "option --keywords needs a FILE"},
      {"an empty FILE", {"--replay", "a", "--html="}, "option --html needs a FILE"},
      {"--replay without a FILE", {"--replay"}, "option --replay needs a FILE"},
      {"--replay= empty", {"--replay=", "a"}, "option --replay needs a FILE"},
      {"--check-sdk= empty", {"--check-sdk="}, "option --check-sdk= needs a FILE"},
      {"an argument without --replay", {"a.json"}, "unexpected argument 'a.json' (snapshots to replay follow --replay)"},
      {"two FILEs for --check-sdk", {"--check-sdk", "a", "b"}, "--check-sdk takes at most one FILE"},
      {"--check-sdk with --replay", {"--check-sdk", "--replay", "a"}, "--check-sdk cannot be combined with --replay"},
      {"--check-sdk with --force", {"--check-sdk", "--force"}, "--check-sdk cannot be combined with --force"},
      {"--capture with --replay", {"--replay", "a", "--capture", "c"},
       "--capture and --replay cannot be combined: a replay enumerates no adapters"},
      {"--expect without --replay", {"--expect", "e"}, "--expect needs --replay or --merge: it is about a corpus"},
      {"--write-expect without --replay", {"--write-expect", "e"},
       "--write-expect needs --replay or --merge: it is about a corpus"},
      {"--tally without --replay", {"--tally", "t"}, "--tally needs --replay or --merge: it is about a corpus"},
      {"--keyword-report without --replay", {"--keyword-report"},
       "--keyword-report needs --replay or --merge: it reports on the machines of a corpus"},
      {"--merge without a TALLY", {"--merge"}, "option --merge needs a TALLY"},
      {"--merge with --replay", {"--merge", "t", "--replay", "a"},
       "--replay and --merge cannot be combined: a merge takes the machines of its tallies"},
      {"--merge with --keywords", {"--merge", "t", "--keywords", "k"},
       "--merge cannot be combined with --keywords: the tallies hold their list"},
      {"--machines without --expect", {"--replay", "a", "--machines"},
       "--machines needs --expect: it lists the machines of each group"},
      {"--lines-from without --replay", {"--merge", "t", "--lines-from", "f:1"},
       "--lines-from needs --replay: it names the lines of a stream"},
      {"--lines-from without a line", {"--replay", "-", "--lines-from", "f"},
       "option --lines-from needs NAME:LINE, LINE the number of the stream's first line (from 1)"},
      {"--lines-from from line 0", {"--replay", "-", "--lines-from", "f:0"},
       "option --lines-from needs NAME:LINE, LINE the number of the stream's first line (from 1)"},
      {"a tally to standard output", {"--replay", "a", "--tally", "-"},
       "only --keywords, --replay and --check-sdk read standard input (-); other options need a FILE"},
      {"--keyword-report with --summary", {"--replay", "a", "--keyword-report", "--summary"},
       "--keyword-report cannot be combined with --summary"},
      {"--summary with --json", {"--replay", "a", "--summary", "--json"}, "--summary and --json cannot be combined"},
      {"--force with nothing to replace", {"--replay", "a", "--force"},
       "--force needs --capture, --write-expect, --tally, --html or --output: there is no file for it to replace"},
      {"an output to standard output", {"--replay", "a", "--html", "-"},
       "only --keywords, --replay and --check-sdk read standard input (-); other options need a FILE"},
      {"standard input twice", {"--replay", "-", "--keywords", "-"},
       "standard input (-) can give one input only, but --keywords and --replay both name it"},
      {"the first fault is the one named", {"--bogus", "--json", "--json"}, "unknown option '--bogus'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseOptions(c.args).error, c.error);
    // Through the tool: one line and the usage status.
    const mirel_test::ToolRun r = mirel_test::RunTool(c.args);
    EXPECT_EQ(r.status, kExitUsage);
    // Equality, not a search, so a second line or a stray word on the error stream fails too. For
    // -x the whole stream is "mirelprobe: unknown option '-x' (try --help)" and a line end.
    EXPECT_EQ(r.err, "mirelprobe: " + c.error + " (try --help)\n");
  }
}

TEST(MirelprobeOptions, AsksForJsonUntilTheOptionsEnd) {
  // The arguments are scanned as they stand, without needing a valid line: --bogus is unknown, yet
  // the --json after it counts. After -- the same word is a file name, so the second call says no.
  EXPECT_TRUE(AsksForJson({"--bogus", "--json"}));
  EXPECT_FALSE(AsksForJson({"--replay", "--", "--json"}));
  EXPECT_FALSE(AsksForJson({"--replay", "a"}));
}
