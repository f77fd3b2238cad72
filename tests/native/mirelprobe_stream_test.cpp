// mirelprobe over a fleet: streams of one machine per line, folder walks,
// grouped answers, the order of statuses, and tallies merged into the report of
// one replay.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core_interface.h"
#include "exit_status.h"
#include "expect_file.h"
#include "json_lines.h"
#include "machine_equal.h"
#include "machine_source.h"
#include "name_table.h"
#include "progress.h"
#include "reader_limits.h"
#include "snapshot_plain.h"
#include "tool_run.h"
#include "tool_test.h"

namespace fs = std::filesystem;
using namespace mirelprobe;
using mirel_test::ReadAll;
using mirel_test::RunTool;
using mirel_test::TempDir;

namespace {

// Binds the last argument of the shared checker to "stream", so that the tests below name only the
// definition and the JSON text.
rapidjson::Document Validated(const char* definition, const std::string& json) {
  return mirel_test::Validated(definition, json, "stream");
}

// Every line of a file of lines, checked against its definition.
std::size_t ValidatedLines(const char* definition, const std::string& text) {
  // Returns how many lines were checked, so that a caller can ask for a minimum: empty text gives
  // 0 and passes through without one check. An empty line in the middle would still be handed to
  // the checker as an empty document.
  std::size_t n = 0, at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    // Without a final line feed, end is npos and end - at is a huge length, which substr cuts to
    // the rest of the text. The step below then moves at to the end, since npos + 1 would wrap to
    // 0 and start over.
    Validated(definition, text.substr(at, end - at));
    ++n;
    at = end == std::string::npos ? text.size() : end + 1;
  }
  return n;
}

// A snapshot on one line: adapters named so, with made-up ids, and a machine name when given.
std::string MachineLine(const std::vector<std::string>& names, const std::string& machineName = "") {
  // The names go into the JSON as they are, without escaping, so a quote or a backslash in one
  // would break the line. The line ends without a line feed, which the callers add themselves,
  // since some of them need CR LF or no end at all.
  std::string s = R"({"format":"mirelprobe-snapshot","version":1,)";
  // An empty name leaves the member out altogether. The machine is then called after its place in
  // the file, such as fleet.ndjson:3, and several expect files below rely on that.
  if (!machineName.empty()) s += R"("machineName":")" + machineName + R"(",)";
  s += R"("adapters":[)";
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The ids are the same for every adapter, so the machines differ only in their descriptions,
    // their number of adapters and, when given, their names.
    s += std::string(i ? "," : "") + R"({"index":)" + std::to_string(i) + R"(,"description":")" + names[i] +
         R"(","vendorId":"0x8086","deviceId":"0x3E92"})";
  }
  return s + "]}";
}

// A small fleet: the built-ins mark the G41 and the R5, "hd" marks the UHD and the HD 7850.
const std::vector<std::vector<std::string>> kFleet = {
    {"Intel(R) UHD Graphics 630", "NVIDIA GeForce GTX 1650"},
    {"AMD Radeon HD 7850"},
    {"Intel(R) G41 Express Chipset"},
    {"Intel(R) UHD Graphics 630", "NVIDIA GeForce GTX 1650"},
    {"NVIDIA GeForce RTX 4090"},
    {"AMD Radeon R5 Graphics", "Intel(R) UHD Graphics 630"},
    {"Intel(R) UHD Graphics 630", "NVIDIA GeForce GTX 1650"},
    {"Microsoft Basic Render Driver"},
};

// Takes the half-open range from..to of kFleet, counted from 0, while the names count from 1:
// Lines(4, 8, true) gives the machines m5 to m8. Each line ends in a line feed, and equal bounds
// give an empty string.
std::string Lines(std::size_t from, std::size_t to, bool named) {
  std::string s;
  for (std::size_t i = from; i < to; ++i) s += MachineLine(kFleet[i], named ? "m" + std::to_string(i + 1) : "") + "\n";
  return s;
}

// Text in UTF-16 with its mark, as PowerShell 5.1's ">" writes it; each U+FFFD
// becomes a lone high surrogate, which reads back as U+FFFD.
std::string Utf16(const std::string& utf8, bool bigEndian, bool mark = true) {
  // The mark belongs only at the start of a file. A piece that is appended to text already in
  // UTF-16 must be made with mark false, or U+FEFF would stand in the middle of the stream.
  std::string out = mark ? (bigEndian ? "\xFE\xFF" : "\xFF\xFE") : "";
  const std::u16string units = mirel::ConvertUtf8ToWide(utf8.data(), utf8.size());
  out.reserve(out.size() + 2 * units.size());
  // Goes unit by unit, so a character beyond U+FFFF comes out as its two surrogates, each with its
  // own byte order. The brace U+007B becomes 7B 00 in little-endian and 00 7B in big-endian.
  for (char16_t u : units) {
    if (u == 0xFFFD) u = 0xD800;
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out.push_back(bigEndian ? hi : lo);
    out.push_back(bigEndian ? lo : hi);
  }
  return out;
}

}  // namespace

TEST(MirelprobeStream, AUtf16StreamReadsAsTheSameMachinesInUtf8) {
  TempDir dir("stream_utf16");
  const std::string hd = dir.Write("hd.json", R"(["hd"])");
  const std::string expect = dir.Path("e.expect");
  // The machines have no names here, so the expect file lists them as fleet.ndjson:1 to
  // fleet.ndjson:8. The cases below write their bytes to a file of the same name, or name their
  // lines with --lines-from, and so can meet these entries.
  ASSERT_EQ(RunTool({"--replay", dir.Write("fleet.ndjson", Lines(0, 8, false)), "--write-expect", expect}).status,
            kExitOk);
  // Longer than a read, with names beyond ASCII (a surrogate pair among them).
  std::string longer;
  // 5 << 18 is 1,310,720 bytes of UTF-8, and nearly twice that in UTF-16, as the text is mostly
  // ASCII. The number at the end of the name makes each line differ from the others.
  for (std::size_t i = 0; longer.size() < (std::size_t{5} << 18); ++i) {
    // The accented letter takes one UTF-16 unit and the emoji two, so a read that ends between two
    // bytes or between two surrogates has something to break.
    longer += MachineLine(kFleet[i % kFleet.size()], "pc-\u00e9\U0001F600-" + std::to_string(i)) + "\n";
  }
  // Each case holds its text once, in UTF-8. The expected output is not written down: it is
  // whatever the tool says of the UTF-8 form, and the UTF-16 form has to give the same.
  const struct {
    const char* name;
    std::string text;   // in UTF-8
    bool bigEndian;
    std::vector<std::string> args;  // after --replay FILE
    bool standardInput;
  } cases[] = {
      {"little-endian", Lines(0, 8, false), false, {}, false},
      {"big-endian, CR LF", MachineLine(kFleet[0]) + "\r\n" + MachineLine(kFleet[1], "m2") + "\r\n", true, {}, false},
      {"a broken line", MachineLine(kFleet[0]) + "\n{\"format\": \n" + MachineLine(kFleet[1]) + "\n", false, {}, false},
      {"blank lines", "\n" + MachineLine(kFleet[0]) + "\n \t\r\n" + MachineLine(kFleet[2]), true, {}, false},
      {"a lone surrogate", MachineLine(kFleet[0], "bad\uFFFD") + "\n" + MachineLine(kFleet[4], "\uFFFD") + "\n", false,
       {}, false},
      {"longer than a read", longer, false, {}, false},
      {"named lines", Lines(4, 8, false), true, {"--lines-from", "fleet.ndjson:5"}, false},
      {"named lines, one", MachineLine(kFleet[5]), false, {"--lines-from", "part:9"}, false},
      {"standard input", Lines(0, 8, true), false, {}, true},
      {"standard input, big-endian", "\n" + Lines(2, 6, false), true, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.Path("fleet.ndjson");
    // Both encodings are written to the same path one after the other, because the path and the
    // file's name can appear in the output, which is compared byte for byte.
    auto run = [&](const std::string& bytes, bool json) {
      dir.Write("fleet.ndjson", bytes);
      if (c.standardInput) {
        const std::string out = dir.Path("out"), err = dir.Path("err");
        // Standard input needs a redirection, so this command goes through the shell, with both
        // outputs sent to files and read back into the same result type that RunTool gives.
        const std::string command = std::string(MIRELPROBE_EXE) + " --replay - --keywords " + hd + " --expect " +
                                    expect + (json ? " --json" : "") + " <" + file + " >" + out + " 2>" + err;
        const int status = std::system(command.c_str());
        // std::system returns a wait status, not an exit code, hence WEXITSTATUS.
        return mirel_test::ToolRun{WEXITSTATUS(status), ReadAll(out), ReadAll(err)};
      }
      std::vector<std::string> args = {"--replay", file, "--keywords", hd, "--expect", expect};
      args.insert(args.end(), c.args.begin(), c.args.end());
      if (json) args.push_back("--json");
      return RunTool(args);
    };
    for (const bool json : {false, true}) {
      // The order matters only in that each result is held before the next run overwrites the
      // file. The UTF-8 run is the reference, and no status is fixed here, as the cases end in
      // different ones.
      const auto utf8 = run(c.text, json);
      const auto utf16 = run(Utf16(c.text, c.bigEndian), json);
      EXPECT_EQ(utf16.status, utf8.status);
      EXPECT_EQ(utf16.out, utf8.out);
      EXPECT_EQ(utf16.err, utf8.err);
      if (json) {
        const rapidjson::Document doc = Validated("batch", utf16.out);
        // Two runs that both read nothing would agree with each other, so at least one snapshot is
        // asked for.
        EXPECT_GE(doc["snapshots"].Size(), 1u);
      }
    }
  }

  // The limit counts a line's bytes in the file, two a unit: half as many
  // spaces as a UTF-8 line may hold are at the limit, one more is past it.
  {
    // The count of 2 takes in the literal's closing NUL as well: the bytes 20 00 are one space in
    // UTF-16LE. Doubling keeps such pairs whole.
    std::string spaces(" ", 2);  // in UTF-16LE, doubled up to the limit
    while (spaces.size() < kMaxReportBytes) spaces += spaces;
    // Doubling can overshoot, so the string is cut back to the limit exactly. With the 56 MiB that
    // the message below names, it grows to 64 MiB first. The limit is even, so no unit is cut in
    // half.
    spaces.resize(kMaxReportBytes);
    const std::string at = Utf16(Lines(0, 2, false), false) + spaces + Utf16("\n" + MachineLine(kFleet[2]) + "\n", false, false);
    const auto r = RunTool({"--replay", dir.Write("fleet.ndjson", at), "--json"});
    EXPECT_EQ(r.status, kExitOk) << r.err;
    EXPECT_EQ(Validated("batch", r.out)["snapshots"].Size(), 3u);
    const std::string past8 = Lines(0, 2, false) + std::string(kMaxReportBytes + 1, ' ') + "\n" + MachineLine(kFleet[2]);
    const auto utf8 = RunTool({"--replay", dir.Write("fleet.ndjson", past8)});
    const std::string past16 = Utf16(Lines(0, 2, false), false) + spaces + Utf16(" \n" + MachineLine(kFleet[2]), false, false);
    const auto utf16 = RunTool({"--replay", dir.Write("fleet.ndjson", past16)});
    EXPECT_EQ(utf8.status, kExitSnapshot);
    EXPECT_NE(utf8.out.find("fleet.ndjson:3: error: line 3: larger than 56 MiB, mirelprobe's own limit for a line"),
              std::string::npos)
        << utf8.out;
    EXPECT_EQ(utf16.status, utf8.status);
    EXPECT_EQ(utf16.out, utf8.out);
    EXPECT_EQ(utf16.err, utf8.err);
  }

  // An odd last byte: the lines before it replay, and the end says why.
  for (const bool newline : {false, true}) {
    SCOPED_TRACE(newline ? "after a line feed" : "in the last line");
    const std::string text = Lines(0, 2, false) + MachineLine(kFleet[2]) + (newline ? "\n" : "");
    // The single byte "x" after whole units makes the length odd. With a final line feed it stands
    // alone on a line after the machines; without one it follows the last machine directly.
    const auto r = RunTool({"--replay", dir.Write("fleet.ndjson", Utf16(text, false) + "x"), "--json"});
    EXPECT_EQ(r.status, kExitSnapshot);
    const rapidjson::Document doc = Validated("batch", r.out);
    ASSERT_EQ(doc["snapshots"].Size(), 4u) << r.out;
    EXPECT_STREQ(doc["snapshots"][3]["snapshot"].GetString(), "fleet.ndjson:4");
    EXPECT_NE(r.out.find("cannot read further: the file is UTF-16LE with BOM, but its length is an odd number of bytes"),
              std::string::npos)
        << r.out;
  }

  // How far a stream is read counts the file's bytes.
  {
    // This part calls the reader directly instead of running the tool, since Done is asked for
    // between two machines.
    dir.Write("fleet.ndjson", Utf16(longer, false));
    std::vector<Note> notes;
    ReplayInput in = OpenReplayInput(dir.Path("fleet.ndjson"), &notes, {}, kMaxReportBytes);
    ASSERT_TRUE(in.machines);
    MachineRecord record;
    std::size_t n = 0;
    double early = 0;
    while (in.machines->Next(record)) {
      EXPECT_TRUE(record.ok) << record.error;
      // Taken once, after the 1000th machine. A stream with fewer lines would leave early at 0 and
      // fail the first check below, so the text must stay long enough for 1000 lines to be well
      // under a fifth of it.
      if (++n == 1000) early = in.machines->Done();
    }
    EXPECT_GT(early, 0.0);
    EXPECT_LT(early, 0.2);
    // The text is mostly ASCII, so its UTF-8 form is about half the size of the file. A count of
    // converted bytes set against the file's size would stop near 0.5 here.
    EXPECT_GT(in.machines->Done(), 0.99);
  }

  // The tool's own files of lines are read in UTF-8 only, and say so.
  const std::string tally = dir.Path("t");
  // This leaves fleet.ndjson as three lines of UTF-8, which the expect file case below replays.
  // What is refused there is thus the expect file and not the stream.
  ASSERT_EQ(RunTool({"--replay", dir.Write("fleet.ndjson", Lines(0, 3, false)), "--tally", tally}).status, kExitOk);
  // A tally that cannot be read ends with the status of a bad snapshot, an expect file with a
  // status of its own. Each message must name the encoding found, with or without its mark.
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string says;
  } refused[] = {
      {"a tally", {"--merge", dir.Write("t16", Utf16(ReadAll(tally), false))}, kExitSnapshot,
       "line 1: the file is UTF-16LE with BOM; mirelprobe reads tallies only in UTF-8"},
      {"a tally without its mark", {"--merge", dir.Write("t16-bomless", Utf16(ReadAll(tally), false, false))}, kExitSnapshot,
       "line 1: the file is UTF-16LE without BOM; mirelprobe reads tallies only in UTF-8"},
      {"an expect file", {"--replay", dir.Path("fleet.ndjson"), "--expect", dir.Write("e16", Utf16(ReadAll(expect), true))},
       kExitExpectFile, "the file is UTF-16BE with BOM; mirelprobe reads expect files only in UTF-8"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    const auto r = RunTool(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

TEST(MirelprobeStream, AStreamAndAFolderOfTheSameMachinesAgree) {
  TempDir dir("stream_folder");
  // The file names m1.json to m8.json become the names of the folder's machines, which the stream
  // below repeats as machine names. Without that the two runs could not be compared by name.
  for (std::size_t i = 0; i < kFleet.size(); ++i) dir.Write("corpus/m" + std::to_string(i + 1) + ".json", MachineLine(kFleet[i]));
  // A name the format allows, so that the stream's machines match the folder's.
  std::string stream;
  for (std::size_t i = 0; i < kFleet.size(); ++i) stream += MachineLine(kFleet[i], "m" + std::to_string(i + 1) + ".json") + "\n";
  const std::string lines = dir.Write("fleet.ndjson", stream);
  const std::string expect = dir.Path("e.expect");
  // Written from the folder with the built-in list and then used for both runs, so the stream has
  // to match entries that it did not make.
  ASSERT_EQ(RunTool({"--replay", dir.Path("corpus"), "--write-expect", expect}).status, kExitOk);
  const std::string hd = dir.Write("hd.json", R"(["g41", "hd"])");

  // The list keeps g41 and adds hd but drops r5. So the G41 machine stays as it was, "hd" marks
  // new machines, and the R5 machine needs another reason to stay marked.
  const auto folder = RunTool({"--replay", dir.Path("corpus"), "--keywords", hd, "--expect", expect, "--json"});
  const auto fromLines = RunTool({"--replay", lines, "--keywords", hd, "--expect", expect, "--json"});
  // The comparison below would say little if neither run found a difference, so the folder run
  // must first end with flips.
  ASSERT_EQ(folder.status, kExitExpectDiffers) << folder.err;
  EXPECT_EQ(fromLines.status, folder.status);
  const rapidjson::Document a = Validated("batch", folder.out);
  const rapidjson::Document b = Validated("batch", fromLines.out);
  // Only the members that do not depend on where the machines came from are compared whole. The
  // snapshots follow one by one, since their file members differ.
  for (const char* member : {"counts", "groups", "notes", "statuses", "warnings"}) {
    SCOPED_TRACE(member);
    EXPECT_TRUE(a[member] == b[member]);
  }
  ASSERT_EQ(a["snapshots"].Size(), b["snapshots"].Size());
  for (rapidjson::SizeType i = 0; i < a["snapshots"].Size(); ++i) {
    // The documents are const, yet a member has to be removed before the comparison. The cast
    // gives access to the elements, and the checks after this loop do not read the removed member.
    rapidjson::Value& x = const_cast<rapidjson::Value&>(a["snapshots"][i]);
    rapidjson::Value& y = const_cast<rapidjson::Value&>(b["snapshots"][i]);
    // The member is first shown to differ, then removed on both sides, so that the comparison
    // covers all the others without a list of them.
    EXPECT_STRNE(x["file"].GetString(), y["file"].GetString());
    x.RemoveMember("file");
    y.RemoveMember("file");
    EXPECT_TRUE(x == y) << i;
  }
  // Three UHD machines alike flip together; the R5 machine keeps its flag for another reason.
  EXPECT_EQ(a["counts"]["flips"].GetUint(), 4u);
  // Eight machines, of which m4 and m7 repeat the adapters of m1, leave six different
  // configurations.
  EXPECT_EQ(a["counts"]["configurations"].GetUint(), 6u);
  EXPECT_EQ(a["groups"][0]["count"].GetUint(), 3u);
  EXPECT_STREQ(a["groups"][0]["after"]["insideWord"].GetString(), "uhd");
  // The checks in the loop run only for groups of this kind, so without the flag a report that has
  // none would pass unnoticed.
  bool reason = false;
  for (const auto& g : a["groups"].GetArray()) {
    if (std::string(g["kind"].GetString()) != "reason") continue;
    reason = true;
    EXPECT_STREQ(g["before"]["keyword"].GetString(), "r5");
    EXPECT_STREQ(g["after"]["keyword"].GetString(), "hd");
    EXPECT_STREQ(g["machines"][0].GetString(), "m6.json");
  }
  EXPECT_TRUE(reason) << folder.out;
  EXPECT_EQ(a["notes"]["keyword-other-adapter"].GetUint(), 1u);
}

// Two machines of one name leave the expect file unwritten, whether the file
// checked against lists the name or not.
TEST(MirelprobeStream, TwoMachinesOfOneNameWriteNoExpectFile) {
  TempDir dir("stream_twice");
  const std::string expect = dir.Path("e.expect");
  // Lists m1, m2 and m3. The cases then add a second m2, which the file knows, or two machines x,
  // which it does not.
  ASSERT_EQ(RunTool({"--replay", dir.Write("named.ndjson", Lines(0, 3, true)), "--write-expect", expect}).status, kExitOk);
  const struct {
    const char* name;
    std::string text;
    std::string twice;  // the name refused, or empty when the file is written
  } cases[] = {
      {"a name the expect file lists", Lines(0, 3, true) + MachineLine(kFleet[3], "m2") + "\n", "m2"},
      {"a name it lacks", Lines(0, 3, true) + MachineLine(kFleet[3], "x") + "\n" + MachineLine(kFleet[4], "x") + "\n", "x"},
      {"each name once", Lines(0, 3, true) + MachineLine(kFleet[3], "x") + "\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string written = dir.Path("w.expect");
    // All cases share this path. A file left by an earlier case would make the check for existence
    // below meaningless, and remove does nothing when there is none.
    fs::remove(written);
    const auto r = RunTool({"--replay", dir.Write("fleet.ndjson", c.text), "--expect", expect, "--write-expect", written});
    // The status is not checked, as the cases differ from the expect file in other ways too. What
    // counts is whether the file is there.
    EXPECT_EQ(fs::exists(written), c.twice.empty()) << r.err;
    if (!c.twice.empty()) {
      EXPECT_NE(r.err.find("not written, since two snapshots are named \"" + c.twice + "\" (the second: "), std::string::npos)
          << r.err;
    }
  }
}

TEST(MirelprobeStream, LinesAreMachinesAndABrokenOneIsCountedWithItsNumber) {
  TempDir dir("stream_lines");
  const std::string expect = dir.Path("e.expect");
  // The names in this expect file are all.ndjson:1 and so on. The cases overwrite the same file,
  // so a line is compared with the entry of its line number, whatever machine now stands there.
  ASSERT_EQ(RunTool({"--replay", dir.Write("all.ndjson", Lines(0, 8, false)), "--write-expect", expect}).status, kExitOk);
  const std::string hd = dir.Write("hd.json", R"(["hd"])");
  const struct {
    const char* name;
    std::string text;
    int status;
    std::vector<std::string> says;
  } cases[] = {
      {"blank lines and CR LF", "\n" + MachineLine(kFleet[0]) + "\r\n  \n" + MachineLine(kFleet[1]) + "\r\n", kExitExpectDiffers,
       {"all.ndjson:2: ", "all.ndjson:4: "}},
      {"a broken line among flips", MachineLine(kFleet[0]) + "\n{\"format\": \n" + MachineLine(kFleet[1]) + "\n", kExitExpectDiffers,
       {"all.ndjson:2: error: line 2: not valid JSON", "Flips against ", "all.ndjson:3"}},
      {"a line that is JSON but no snapshot", MachineLine(kFleet[0]) + "\n[1, 2]\n", kExitExpectDiffers,
       {"all.ndjson:2: error: line 2: "}},
      {"no end of the last line", MachineLine(kFleet[0]) + "\n" + MachineLine(kFleet[2]), kExitExpectDiffers, {"all.ndjson:2: "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.Write("all.ndjson", c.text);
    const auto r = RunTool({"--replay", file, "--keywords", hd, "--expect", expect});
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    // Reports the missing text together with the whole output, since a case can look for several
    // texts and the trace names only the case.
    for (const std::string& s : c.says) EXPECT_NE(r.out.find(s), std::string::npos) << s << "\n" << r.out;
  }
  // Both statuses are listed; the flip decides.
  const std::string broken = dir.Write("all.ndjson", MachineLine(kFleet[0]) + "\nnot json\n");
  const rapidjson::Document doc =
      Validated("batch", RunTool({"--replay", broken, "--keywords", hd, "--expect", expect, "--json"}).out);
  // The order is part of what is tested: the status that decides the exit comes first, the one of
  // the broken line after it.
  ASSERT_EQ(doc["statuses"].Size(), 2u);
  EXPECT_EQ(doc["statuses"][0]["status"].GetInt(), kExitExpectDiffers);
  EXPECT_EQ(doc["statuses"][1]["status"].GetInt(), kExitSnapshot);
  EXPECT_STREQ(doc["snapshots"][1]["snapshot"].GetString(), "all.ndjson:2");
  // One document over several lines is still one report.
  const auto one = RunTool({"--replay", dir.Write("one.json", "{\"format\": \"mirelprobe-snapshot\",\n\"version\": 1,\n"
                                                             "\"adapters\": []}\n")});
  // The first line of this file is no complete JSON value, so reading it line by line would give
  // errors instead of the one assessment checked below.
  EXPECT_EQ(one.status, kExitOk) << one.err;
  EXPECT_EQ(one.out.rfind("Assessment of the snapshot ", 0), 0u) << one.out;
}

TEST(MirelprobeStream, TalliesMergedInAnyOrderAndGroupingGiveOneReplay) {
  TempDir dir("stream_tally");
  const std::string text = Lines(0, 8, false);
  const std::string whole = dir.Write("fleet.ndjson", text);
  const std::string expect = dir.Path("e.expect");
  ASSERT_EQ(RunTool({"--replay", whole, "--write-expect", expect}).status, kExitOk);
  const std::string hd = dir.Write("hd.json", R"(["g41", "hd"])");
  // Every output of a batch at once: text or --json, an expect file written, a page.
  auto outputs = [&](std::vector<std::string> args, bool json) {
    // args is a copy, so one list serves both the text run and the JSON run. --force is needed
    // because each run writes the same two paths again.
    args.insert(args.end(), {"--expect", expect, "--write-expect", dir.Path("out.expect"), "--html", dir.Path("out.html"),
                             "--force"});
    if (json) args.push_back("--json");
    return args;
  };
  struct Outcome {
    int status;
    std::string out, err, json, expectFile, page;
  };
  // Runs the tool twice with the same arguments, once for text and once for JSON, and holds all it
  // gave in one value, so that a whole replay and a merge can be compared at once.
  auto outcome = [&](const std::vector<std::string>& args) {
    Outcome o;
    const auto text = RunTool(outputs(args, false));
    o.status = text.status;
    o.out = text.out;
    o.err = text.err;
    // Both files are read before the JSON run below, which writes them anew, so they belong to the
    // text run.
    o.expectFile = ReadAll(dir.Path("out.expect"));
    o.page = ReadAll(dir.Path("out.html"));
    const auto json = RunTool(outputs(args, true));
    EXPECT_EQ(json.status, text.status);
    o.json = json.out;
    return o;
  };
  auto expectSame = [](const Outcome& a, const Outcome& b) {
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(a.err, b.err);
    EXPECT_EQ(a.json, b.json);
    EXPECT_EQ(a.expectFile, b.expectFile);
    EXPECT_EQ(a.page, b.page);
  };
  // The reference for all splits: one replay of the eight lines. Its expect file must not be
  // empty, or comparing it with that of a merge would show nothing.
  const Outcome one = outcome({"--replay", whole, "--keywords", hd});
  ASSERT_EQ(one.status, kExitExpectDiffers) << one.err;
  ASSERT_FALSE(one.expectFile.empty());

  // Byte offsets of the line starts: line n begins at starts[n - 1]. The text ends in a line feed,
  // so the last entry is text.size(), and eight lines give nine entries.
  std::vector<std::size_t> starts = {0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') starts.push_back(i + 1);
  }
  // A tally of the lines from first on, count of them, named as in the whole stream.
  auto tally = [&](const std::string& name, std::size_t first, std::size_t count, const std::string& lines) {
    const std::string part = lines.empty() ? text.substr(starts[first - 1], starts[first - 1 + count] - starts[first - 1])
                                           : lines;
    const std::string file = dir.Write(name + ".ndjson", part);
    const std::string path = dir.Path(name);
    // The part lies in a file of another name, so --lines-from gives its machines the names they
    // have in the whole stream. For the part {5, 3} these are fleet.ndjson:5 to fleet.ndjson:7.
    const auto map = RunTool({"--replay", file, "--lines-from", "fleet.ndjson:" + std::to_string(first), "--keywords",
                              hd, "--tally", path, "--force"});
    // A part with a broken line ends with the snapshot status and still leaves a tally that can be
    // merged, so both statuses are accepted.
    EXPECT_TRUE(map.status == kExitOk || map.status == kExitSnapshot) << map.err;
    // Even the tally of an empty part has at least two lines, and each is checked against its
    // definition.
    EXPECT_GE(ValidatedLines("tallyLine", ReadAll(path)), 2u);
    return path;
  };
  const struct {
    const char* name;
    std::vector<std::pair<std::size_t, std::size_t>> parts;  // first line, count
  } splits[] = {
      {"one part", {{1, 8}}},
      {"four parts", {{1, 2}, {3, 2}, {5, 2}, {7, 2}}},
      {"an empty part", {{1, 4}, {5, 0}, {5, 3}, {8, 1}}},
      {"a part of one machine", {{1, 1}, {2, 6}, {8, 1}, {9, 0}}},
  };
  std::vector<std::string> tallies;
  for (const auto& split : splits) {
    SCOPED_TRACE(split.name);
    // The paths t0, t1 and so on are used again by the next split, which --force in the tally run
    // allows. After the loop the list holds the tallies of the last split, and the merges below
    // depend on that.
    tallies.clear();
    for (const auto& [first, count] : split.parts) {
      tallies.push_back(tally("t" + std::to_string(tallies.size()), first, count, ""));
    }
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(reversed ? "reversed" : "in order");
      std::vector<std::string> merge = {"--merge"};
      if (reversed) {
        merge.insert(merge.end(), tallies.rbegin(), tallies.rend());
      } else {
        merge.insert(merge.end(), tallies.begin(), tallies.end());
      }
      // The merge is given no keyword list, since the tallies hold theirs, and must still give the
      // same outputs as the replay that was given one.
      expectSame(outcome(merge), one);
    }
  }
  // A merge of merges: the grouping does not matter either.
  const std::string t03 = dir.Path("t03"), t21 = dir.Path("t21");
  ASSERT_EQ(RunTool({"--merge", tallies[0], tallies[3], "--keyword-report", "--tally", t03, "--force"}).status, kExitOk);
  ASSERT_EQ(RunTool({"--merge", tallies[2], tallies[1], "--tally", t21, "--force"}).status, kExitOk);
  expectSame(outcome({"--merge", t21, t03}), one);

  // A broken line in one part: counted in the merge as in one replay.
  const Outcome broken = outcome({"--replay", dir.Write("with-broken/fleet.ndjson", text + "broken\n"), "--keywords", hd});
  EXPECT_EQ(broken.status, kExitExpectDiffers);
  EXPECT_NE(broken.out.find("fleet.ndjson:9: error: line 9: "), std::string::npos) << broken.out;
  // Becomes tallies[4]. The text has no ninth line to cut, so the broken one is passed in,
  // numbered 9 as in the file above.
  tallies.push_back(tally("tb", 9, 1, "broken\n"));
  expectSame(outcome({"--merge", tallies[4], tallies[2], tallies[0], tallies[1]}), broken);
}

TEST(MirelprobeStream, TalliesThatCannotBeMergedAreRefused) {
  TempDir dir("stream_refused");
  const std::string part = dir.Write("p.ndjson", Lines(0, 3, false));
  const std::string a = dir.Path("a"), b = dir.Path("b");
  // Both tallies come from the same lines and differ only in the keyword list, the built-in one
  // here and ["hd"] below, so the list alone can be the reason for refusing them together.
  ASSERT_EQ(RunTool({"--replay", part, "--tally", a}).status, kExitOk);
  ASSERT_EQ(RunTool({"--replay", part, "--keywords", dir.Write("k.json", R"(["hd"])"), "--tally", b}).status, kExitOk);
  std::string cut = ReadAll(a);
  // Cuts from the start of the end line, so all lines before it stay whole. What is missing then
  // is only the sign that the tally was finished.
  cut.erase(cut.rfind("{\"end\""));
  // Two kinds of refusal: files whose content does not fit end with the snapshot status, and
  // options that do not go together end with the usage status. The k.json named in one case was
  // written for tally b above.
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* says;
  } cases[] = {
      {"another list", {"--merge", a, b}, kExitSnapshot, "made with another keyword list than"},
      {"cut off", {"--merge", dir.Write("cut", cut)}, kExitSnapshot, "ends without its end line"},
      {"not a tally", {"--merge", part}, kExitSnapshot, "this is not a mirelprobe tally"},
      {"a list with the merge", {"--merge", a, "--keywords", dir.Path("k.json")}, kExitUsage, "the tallies hold their list"},
      {"replay and merge", {"--merge", a, "--replay", part}, kExitUsage, "cannot be combined"},
      {"lines named without a replay", {"--merge", a, "--lines-from", "x:1"}, kExitUsage, "--lines-from needs --replay"},
      {"lines from nothing", {"--replay", part, "--lines-from", "x:0"}, kExitUsage, "NAME:LINE"},
      {"machines without an expect file", {"--replay", part, "--machines"}, kExitUsage, "--machines needs --expect"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = RunTool(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

TEST(MirelprobeStream, GroupsNameTheirFirstMachinesOrAllOfThem) {
  TempDir dir("stream_groups");
  std::string stream;
  // Seven machines alike flip in the same way and make one group, two more than the text names
  // without --machines.
  for (std::size_t i = 0; i < 7; ++i) stream += MachineLine(kFleet[0]) + "\n";
  const std::string file = dir.Write("seven.ndjson", stream);
  const std::string expect = dir.Path("e.expect");
  ASSERT_EQ(RunTool({"--replay", file, "--write-expect", expect}).status, kExitOk);
  const std::string hd = dir.Write("hd.json", R"(["hd"])");
  const auto few = RunTool({"--replay", file, "--keywords", hd, "--expect", expect});
  // The group's head gives the full count, and the list under it stops after five names and counts
  // the other two.
  EXPECT_NE(few.out.find("  7 machines: unsupported yes, expected no; "), std::string::npos) << few.out;
  EXPECT_NE(few.out.find("      seven.ndjson:1, seven.ndjson:2, seven.ndjson:3, seven.ndjson:4, seven.ndjson:5, and 2 "
                         "more\n"),
            std::string::npos)
      << few.out;
  const auto all = RunTool({"--replay", file, "--keywords", hd, "--expect", expect, "--machines"});
  EXPECT_NE(all.out.find("seven.ndjson:5, seven.ndjson:6, seven.ndjson:7\n"), std::string::npos) << all.out;
  // The keyword report and the comparison in one pass.
  const auto report = RunTool({"--replay", file, "--keywords", hd, "--expect", expect, "--keyword-report"});
  EXPECT_EQ(report.status, kExitExpectDiffers);
  EXPECT_NE(report.out.find("1. \"hd\": hits 7 machines"), std::string::npos) << report.out;
  EXPECT_NE(report.out.find("Flips against "), std::string::npos) << report.out;
  // --machines is not given here, yet the group in the JSON lists all seven: the shortening
  // belongs to the text alone.
  const rapidjson::Document doc = Validated(
      "keywordReport", RunTool({"--replay", file, "--keywords", hd, "--expect", expect, "--keyword-report", "--json"}).out);
  EXPECT_EQ(doc["counts"]["flips"].GetUint(), 7u);
  EXPECT_EQ(doc["groups"][0]["machines"].Size(), 7u);
}

// Names one at a time past several growths of the table, and a file's names indexed at once.
TEST(MirelprobeNameTable, EachNameKeepsItsNumberAndARepeatIsFound) {
  const std::uint32_t count = 3000;
  NameTable one;
  // Insert returns the name's number and sets this to whether the name was new.
  bool fresh = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    // Numbers are given in the order of insertion, from 0, and must not change while the table
    // grows.
    EXPECT_EQ(one.Insert("n" + std::to_string(i), fresh), i);
    EXPECT_TRUE(fresh) << i;
  }
  // A sample of the old names goes in again after all the growing: each must come back with its
  // first number and must not count as new. The size checked below then shows that no repeat was
  // added.
  for (std::uint32_t i = 0; i < count; i += 7) {
    EXPECT_EQ(one.Insert("n" + std::to_string(i), fresh), i);
    EXPECT_FALSE(fresh) << i;
    EXPECT_EQ(one.Find("n" + std::to_string(i)), i);
  }
  // n3000 is the first name that was never inserted, since the names end at n2999.
  EXPECT_EQ(one.Find("n" + std::to_string(count)), NameTable::kNone);
  EXPECT_EQ(one.Name(42), "n42");
  EXPECT_EQ(one.size(), count);

  for (const bool repeat : {false, true}) {
    SCOPED_TRACE(repeat ? "a repeat" : "no repeat");
    NameTable all;
    // Append does not look for repeats. They come to light when IndexAppended builds the index for
    // all names in one go.
    for (std::uint32_t i = 0; i < count; ++i) all.Append("n" + std::to_string(i));
    if (repeat) {
      all.Append("n17");
      all.Append("n5");
    }
    // The result is the number of the first repeating entry, not of the name's first place: the
    // second "n17" has number 3000, which is count, and "n5" after it is not reported.
    EXPECT_EQ(all.IndexAppended(), repeat ? count : NameTable::kNone);
    if (!repeat) {
      EXPECT_EQ(all.Find("n2999"), 2999u);
    }
  }
}

// Enough names to grow the index's table several times over.
TEST(MirelprobeExpectIndex, EveryNameIsFoundOnceAndTheRestComeBackInTheFilesOrder) {
  TempDir dir("expect_index");
  const int count = 5000;
  // Builds a whole expect file. extra is either empty or one complete line, and the count in the
  // end line goes up by one for it, so that a wrong count cannot be the cause of an error.
  auto lines = [&](const std::string& extra) {
    std::string text = "{\"format\":\"mirelprobe-expect\",\"version\":3}\n";
    for (int i = 0; i < count; ++i) {
      // discrete is true for odd numbers only, which lets the test see that a name found brings
      // its own verdict and not a neighbour's.
      text += "{\"snapshot\":\"m" + std::to_string(i) + "\",\"discrete\":" + (i % 2 ? "true" : "false") +
              ",\"unsupported\":false,\"name\":\"gpu\",\"rule\":\"none\"}\n";
    }
    text += extra;
    const int total = count + (extra.empty() ? 0 : 1);
    return text + "{\"end\":true,\"verdicts\":" + std::to_string(total) + "}\n";
  };
  const std::string path = dir.Write("many.expect", lines(""));
  ExpectIndex index;
  std::string error;
  ASSERT_TRUE(index.Load(path, error)) << error;
  EXPECT_EQ(index.size(), static_cast<std::size_t>(count));
  std::uint32_t number = 0;
  // Taking every third name leaves gaps, so the next name asked for is not the one that follows in
  // the file, and the lookup cannot rely on the order alone.
  for (int i = 0; i < count; i += 3) {
    const ExpectedVerdict* v = index.Take("m" + std::to_string(i), number);
    ASSERT_NE(v, nullptr) << i;
    EXPECT_EQ(v->verdict.discrete, i % 2 == 1) << i;
    EXPECT_EQ(number, static_cast<std::uint32_t>(i));
  }
  // Just after the last name taken: the one after it is tried first, and is not this one.
  EXPECT_EQ(index.Take("m" + std::to_string(count), number), nullptr);
  // A miss does not leave the number of the last name found in place but sets it to kNone.
  EXPECT_EQ(number, NameTable::kNone);
  // "m" is the beginning of every name in the file and must still not match, since names are
  // compared whole.
  EXPECT_EQ(index.Take("m", number), nullptr);
  const auto left = index.NotTaken();
  // The names 0, 3, up to 4998 were taken, (5000 + 2) / 3 = 1667 in whole numbers, so 3333 are
  // left. 4999 is not a multiple of 3 and is therefore the last of them.
  ASSERT_EQ(left.size(), static_cast<std::size_t>(count - (count + 2) / 3));
  EXPECT_EQ(left[0].first, "m1");
  EXPECT_EQ(left[1].first, "m2");
  EXPECT_EQ(left.back().first, "m" + std::to_string(count - 1));
  // In the file's order, each the one after the last.
  for (const int i : {1, 2}) {
    ASSERT_NE(index.Take("m" + std::to_string(i), number), nullptr);
    EXPECT_EQ(number, static_cast<std::uint32_t>(i));
  }
  // m0 and m3 went in the first loop, m1 and m2 just now, so m4 is the first one left.
  EXPECT_EQ(index.NotTaken().front().first, "m4");

  // Overwrites the file at the same path. The index loaded before it is not used again.
  dir.Write("many.expect", lines("{\"snapshot\":\"m4321\",\"discrete\":true,\"unsupported\":false,\"name\":null,"
                                    "\"rule\":\"none\"}\n"));
  ExpectIndex twice;
  EXPECT_FALSE(twice.Load(path, error));
  EXPECT_EQ(error, "line " + std::to_string(count + 2) + ".snapshot: \"m4321\" listed twice");
  // The names are looked for once all are read, yet a name listed twice is still
  // the error before any that comes after it, in either form of the file.
  const std::string line = R"({"snapshot":"a","discrete":false,"unsupported":false,"name":"gpu","rule":"none"})";
  const std::string entry = R"({"snapshot":"a","discrete":false,"unsupported":false,"name":"gpu"})";
  const std::string head = "{\"format\":\"mirelprobe-expect\",\"version\":3}\n\n";
  // Each file but the last has a repeat and, after it, a second error that is met sooner while
  // reading. The last has the broken line without the repeat and shows that this error is then
  // reported itself.
  const struct {
    const char* name;
    std::string text;
    std::string error;
  } after[] = {
      {"a broken line", head + line + "\n" + line + "\n{\n", "line 4.snapshot: \"a\" listed twice"},
      {"no end line", head + line + "\n" + line + "\n", "line 4.snapshot: \"a\" listed twice"},
      {"an end line that miscounts", head + line + "\n" + line + "\n{\"end\":true,\"verdicts\":9}\n",
       "line 4.snapshot: \"a\" listed twice"},
      {"one document, a broken entry",
       R"({"format":"mirelprobe-expect","version":1,"verdicts":[)" + entry + "," + entry + ",{}]}",
       "verdicts[1].snapshot: \"a\" listed twice"},
      {"a broken line, no name twice", head + line + "\n{\n", "line 4: not valid JSON: Missing a name for object member. (at line 1, column 2, offset 1)"},
  };
  for (const auto& c : after) {
    SCOPED_TRACE(c.name);
    ExpectIndex index;
    EXPECT_FALSE(index.Load(dir.Write("after.expect", c.text), error));
    EXPECT_EQ(error, c.error);
  }
}

// The quick scan takes a verdict line only as the writer gives it; every other
// line goes to the document reading, which reads it (or refuses it) as before.
TEST(MirelprobeExpectIndex, TheQuickScanTakesOnlyTheWritersShapeAndReadsItAsTheDocumentDoes) {
  // Ends after the rule, without a closing brace, so that a case can add the members after it in
  // any order or form and close the object.
  const std::string head = R"({"snapshot":"m","discrete":false,"unsupported":true,"name":"gpu","rule":"keyword")";
  // scanned and error are separate matters: a line that the scan turns down may still load without
  // an error through the document reading, and most of the cases do so.
  struct Case {
    const char* name;
    std::string line;
    bool scanned;
    // 4294967295 is the largest number that fits 32 bits and is taken in the first case, while
    // 4294967296 in a later one is refused.
    std::string error;  // of the whole file's reading; empty when it loads
  } cases[] = {
      {"as written, keyword in an adapter",
       head + R"(,"keyword":"hd","place":7,"adapter":4294967295,"adapterName":"HD 7850","insideWord":"uhd"})", true, ""},
      {"as written, no name", R"({"snapshot":"m","discrete":true,"unsupported":false,"name":null,"rule":"none"})", true, ""},
      {"as written, bytes past ASCII", "{\"snapshot\":\"caf\xC3\xA9\",\"discrete\":false,\"unsupported\":false,"
                                       "\"name\":\"\xFF\",\"rule\":\"none\"}", true, ""},
      {"a quote escaped", R"({"snapshot":"a\"b","discrete":false,"unsupported":false,"name":"gpu","rule":"none"})", false, ""},
      {"a \\u escape", R"({"snapshot":"caf\u00e9","discrete":false,"unsupported":false,"name":"gpu","rule":"none"})", false, ""},
      {"members reordered", R"({"discrete":false,"snapshot":"m","unsupported":false,"name":"gpu","rule":"none"})", false, ""},
      {"optional members reordered", head + R"(,"place":7,"keyword":"hd"})", false, ""},
      {"an extra member", head + R"(,"keyword":"hd","place":7,"note":"x"})", false, ""},
      {"a member twice", head + R"(,"keyword":"hd","keyword":"r5","place":7})", false, ""},
      {"no rule, as version 1 wrote it", R"({"snapshot":"m","discrete":false,"unsupported":false,"name":"gpu"})", false, ""},
      {"a space after a colon", head + R"(,"keyword": "hd","place":7})", false, ""},
      {"a place with a fraction", head + R"(,"keyword":"hd","place":7.0})", false,
       "line 2.place: expected a place in the list, from 1"},
      {"a place with an exponent", head + R"(,"keyword":"hd","place":7e0})", false,
       "line 2.place: expected a place in the list, from 1"},
      {"a place of minus zero", head + R"(,"keyword":"hd","place":-0})", false, ""},
      {"a place past 32 bits", head + R"(,"keyword":"hd","place":4294967296})", false,
       "line 2.place: expected a place in the list, from 1"},
      {"a leading zero", head + R"(,"keyword":"hd","place":07})", false,
       "line 2: not valid JSON: Missing a comma or '}' after an object member. (at line 1, column 107, offset 106)"},
      {"a raw tab", "{\"snapshot\":\"a\tb\",\"discrete\":false,\"unsupported\":false,\"name\":\"gpu\",\"rule\":\"none\"}",
       false, "line 2: not valid JSON: Invalid escape character in string. (at line 1, column 15, offset 14)"},
  };
  TempDir dir("expect_scan");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VerdictFields quick;
    // The scan is tried on the bare line first, apart from any file, so that its answer shows
    // directly. Loading alone would hide which of the two ways had read the line.
    EXPECT_EQ(ScanVerdictLine(c.line, quick), c.scanned);
    ExpectIndex index;
    std::string error;
    const std::string path =
        dir.Write("one.expect", "{\"format\":\"mirelprobe-expect\",\"version\":3}\n" + c.line + "\n{\"end\":true,\"verdicts\":1}\n");
    EXPECT_EQ(index.Load(path, error), c.error.empty());
    EXPECT_EQ(error, c.error);
    // A file that failed to load leaves nothing to compare with the document reading.
    if (!c.error.empty()) continue;
    // What the index keeps is what the document reading gives.
    JsonDocument doc;
    std::string name;
    ExpectedVerdict read;
    // Reads the same line by the document way alone, as the reference for what the index kept,
    // whether the scan took the line or not.
    ASSERT_TRUE(ParseDocument(doc, c.line, "", error) && ReadVerdictEntry(doc, "", name, read, error)) << error;
    const auto left = index.NotTaken();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].first, name);
    const ExpectedVerdict& kept = *left[0].second;
    EXPECT_EQ(kept.verdict, read.verdict);
    // nameWritten keeps a name given as null apart from one that is there, so it is compared by
    // itself as well.
    EXPECT_EQ(kept.verdict.nameWritten, read.verdict.nameWritten);
    EXPECT_EQ(WhyText(kept.why), WhyText(read.why));
    EXPECT_EQ(kept.why.insideWord, read.why.insideWord);
    // Only a line that was taken fills the fields for sure, so they are compared in that case
    // alone.
    if (c.scanned) {
      EXPECT_EQ(quick.snapshot, name);
      EXPECT_EQ(WhyText(EntryOf(quick).why), WhyText(read.why));
    }
  }
}

TEST(MirelprobeWalk, EachFolderIsWalkedOnceAndLinksThatLoopAreSkipped) {
  TempDir dir("walk");
  dir.Write("corpus/a/m.json", MachineLine(kFleet[0]));
  dir.Write("corpus/b/m.json", MachineLine(kFleet[1]));
  // A relative target is resolved from the folder that holds the link: ".." in corpus/a is corpus
  // itself, which makes the loop, and "../b" is corpus/b, which makes the second way to one
  // folder.
  fs::create_directory_symlink("..", dir.Path("corpus/a/up"));
  fs::create_directory_symlink("../b", dir.Path("corpus/a/again"));
  const auto r = RunTool({"--replay", dir.Path("corpus"), "--json"});
  EXPECT_EQ(r.status, kExitOk) << r.err;
  const rapidjson::Document doc = Validated("batch", r.out);
  // "again" is met first (before a/m.json, a/up and b): b is walked there, and is then the repeat.
  ASSERT_EQ(doc["snapshots"].Size(), 2u);
  EXPECT_STREQ(doc["snapshots"][0]["snapshot"].GetString(), "a/again/m.json");
  EXPECT_STREQ(doc["snapshots"][1]["snapshot"].GetString(), "a/m.json");
  std::vector<std::string> codes;
  for (const auto& w : doc["warnings"].GetArray()) codes.push_back(w["code"].GetString());
  // The loop comes first because a/up lies inside a, and b is met as a repeat only once a is
  // finished.
  EXPECT_EQ(codes, (std::vector<std::string>{"folder-loop", "folder-repeat"})) << r.out;
  // Without --json the same warnings go to standard error as text.
  const auto text = RunTool({"--replay", dir.Path("corpus")});
  EXPECT_NE(text.err.find("mirelprobe: warning: "), std::string::npos) << text.err;
}

TEST(MirelprobeWalk, OriginsSortAsPeopleCountThem) {
  const struct {
    const char* name;
    const char* before;
    const char* after;
  } cases[] = {
      {"line 9 before line 10", "fleet.ndjson:9", "fleet.ndjson:10"},
      {"a folder's files before a name beside it", "a/z.json", "a.json"},
      {"a shorter name first", "m", "m1"},
      {"leading zeros after the plain number", "m1", "m01"},
      {"letters in byte order", "B", "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(OriginBefore(c.before, c.after));
    // A sort needs a strict order: never true both ways round, and false for an origin against
    // itself. Breaking either rule makes std::sort undefined.
    EXPECT_FALSE(OriginBefore(c.after, c.before));
    EXPECT_FALSE(OriginBefore(c.before, c.before));
  }
}

TEST(MirelprobeProgress, TheLineSaysHowFarAndNeverShowsInAPipe) {
  // The figures are cut, not rounded up: 12345 / 2 is 6172.5 and shows as 6,172, and 0.375 shows
  // as 37%. A done of -1 leaves the share out, and 0 seconds leaves the rate out, as there is
  // nothing to divide by.
  const struct {
    const char* name;
    std::size_t machines;
    double seconds, done;
    const char* line;
  } cases[] = {
      {"total known", 12345, 2.0, 0.375, "12,345 machines read, 6,172 per second, 37%"},
      {"total unknown", 1000000, 4.0, -1, "1,000,000 machines read, 250,000 per second"},
      {"one machine", 1, 0, -1, "1 machine read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Progress::Line(c.machines, c.seconds, c.done), c.line);
  }
  // The real program with standard error in a pipe: nothing but its own lines.
  TempDir dir("progress");
  std::string stream;
  // Enough machines to give the tool some work, so that a progress line would have a chance to
  // appear.
  for (std::size_t i = 0; i < 20000; ++i) stream += MachineLine(kFleet[i % kFleet.size()]) + "\n";
  const std::string file = dir.Write("fleet.ndjson", stream);
  // The order of the redirections matters: standard error is first pointed at the pipe, and only
  // then does standard output go to /dev/null. The other way round both would be thrown away.
  const std::string command = std::string(MIRELPROBE_EXE) + " --replay " + file + " 2>&1 >/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string err;
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) err.append(buffer, n);
  // The pipe has been read to its end by now, so the tool cannot hang on a full pipe while pclose
  // waits for it.
  EXPECT_EQ(pclose(pipe), 0);
  // A carriage return is what a line that redraws itself would need, so its absence shows that no
  // progress was written.
  EXPECT_EQ(err.find('\r'), std::string::npos) << err;
}

// Each answer and the reason on its own against the expect file: a verdict that
// differs in one answer only is a flip of its own, a reason alone is no flip.
TEST(MirelprobeBatch, OneAnswerAloneFlipsAndAReasonAloneDoesNot) {
  TempDir dir("batch_one_answer");
  const std::string stream = dir.Write("fleet.ndjson", Lines(0, 3, false));
  const std::string expect = dir.Path("e.expect");
  ASSERT_EQ(RunTool({"--replay", stream, "--write-expect", expect}).status, kExitOk);
  // Each case edits a fresh copy of this text, so the changes do not add up and one answer at a
  // time differs.
  const std::string kept = ReadAll(expect);
  // The replay stays the same and the expect file is changed, so the altered value shows up as the
  // expected one. In the last case machine 3 stays marked with another keyword, which is reported
  // but leaves the status at success.
  const struct {
    const char* name;
    std::string from, to;  // in the expect file's line of fleet.ndjson:1 or :3
    int status;
    const char* says;
  } cases[] = {
      {"the name only", R"("name":"intel(r) uhd graphics 630")", R"("name":"intel(r) uhd graphics 631")",
       kExitExpectDiffers, "name \"intel(r) uhd graphics 630\", expected \"intel(r) uhd graphics 631\""},
      {"the name not written", R"("name":"intel(r) uhd graphics 630")", R"("name":null)", kExitExpectDiffers,
       "name \"intel(r) uhd graphics 630\", expected (not written)"},
      {"discrete only", R"("snapshot":"fleet.ndjson:1","discrete":false)", R"("snapshot":"fleet.ndjson:1","discrete":true)",
       kExitExpectDiffers, "discrete no, expected yes"},
      {"the reason only", R"("keyword":"g41")", R"("keyword":"g31")", kExitOk,
       "Reasons changed without a flip against "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string edited = kept;
    // Takes the first match in the file. The discrete case therefore includes the snapshot's name
    // in its text, as "discrete":false alone would not say which line is meant.
    const std::size_t at = edited.find(c.from);
    // If the writer's format changed, the edit would find nothing. The test then stops here
    // instead of comparing an unedited file.
    ASSERT_NE(at, std::string::npos) << kept;
    edited.replace(at, c.from.size(), c.to);
    const std::string file = dir.Write("edited.expect", edited);
    const auto r = RunTool({"--replay", stream, "--expect", file});
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
  }
}

// Markup in a keyword and in an adapter name reaches the batch page as text.
TEST(MirelprobeBatch, MarkupInAKeywordStaysTextOnThePage) {
  TempDir dir("batch_markup");
  const std::string stream = dir.Write("fleet.ndjson", MachineLine({"Intel <b>UHD</b> 630"}) + "\n" +
                                                           MachineLine({"NVIDIA GeForce RTX 4090"}) + "\n");
  const std::string expect = dir.Path("e.expect");
  ASSERT_EQ(RunTool({"--replay", stream, "--write-expect", expect}).status, kExitOk);
  // The keyword is in lower case and the adapter's name has "UHD", yet it matches, so the markup
  // comes to the page from both the list and the snapshot.
  const std::string keywords = dir.Write("k.json", R"(["<b>uhd</b>"])");
  const std::string page = dir.Path("p.html");
  const auto r = RunTool({"--replay", stream, "--keywords", keywords, "--expect", expect, "--html", page});
  EXPECT_EQ(r.status, kExitExpectDiffers) << r.err;
  const std::string html = ReadAll(page);
  // Searches the whole page, so the page's own markup must not use this tag either.
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  // The keyword has to be escaped in both places where it is shown, as code and inside the quoted
  // reason, where the quotes are escaped as well.
  EXPECT_NE(html.find("<code>&lt;b&gt;uhd&lt;/b&gt;</code>"), std::string::npos) << html;
  EXPECT_NE(html.find("now: keyword &quot;&lt;b&gt;uhd&lt;/b&gt;&quot; in &quot;Intel &lt;b&gt;UHD&lt;/b&gt; 630&quot;"),
            std::string::npos)
      << html;
}

// The one-pass reader takes the snapshots --capture and fleet exports write, and
// reads them as the document reader does; all else it leaves to that reader,
// whose result (and message) ParseSnapshot then gives.
TEST(MirelprobePlainSnapshot, ReadsWhatTheToolWritesAndLeavesTheRestToTheDocumentReader) {
  const std::string captured =
      R"({"format":"mirelprobe-snapshot","version":1,"machineName":"pc-1","capturedAt":"2026-12-23T12:00:00Z",)"
      R"("toolVersion":"1.4.0","dllFileVersion":"1.0.0.0","windows":{"major":10,"minor":0,"build":22631,)"
      R"("class":"Win10Build10586"},"factoryInterface":"IDXGIFactory2","endResult":"0x887A0002","adapters":[)"
      R"({"index":0,"description":"Intel(R) UHD Graphics 620","vendorId":"0x8086","deviceId":"0x5917",)"
      R"("dedicatedVideoMemory":134217728,"dedicatedSystemMemory":7,"sharedSystemMemory":8482398208,)"
      R"("luid":{"highPart":-3,"lowPart":51234},"driverVersion":"31.0.101.2115"},)"
      R"({"index":2,"description":"NVIDIA GeForce MX150","vendorId":4318,"deviceId":"0x1D10",)"
      R"("luid":{"highPart":0,"lowPart":51300},"driverVersionError":"0x887A0004"}],)"
      R"("descFailures":[{"index":1,"hr":"0x80004005"}],)"
      R"("gpuPreference":{"available":true,"highPerformance":{"adapters":[{"luid":{"highPart":0,"lowPart":51300},)"
      R"("index":2},{"luid":{"highPart":0,"lowPart":99},"index":null}],"endResult":"0x887A0002"},)"
      R"("minimumPower":{"adapters":[{"luid":{"highPart":-3,"lowPart":51234},"index":0}]}},)"
      R"("keywords":{"source":"built-in","entries":["g31","r5"],"note":"skipped"}})";
  // Makes a variant by replacing the first place where the text occurs. A text that is not found
  // fails the test, so a case cannot pass on the unchanged snapshot.
  const auto with = [&](const std::string& from, const std::string& to) {
    std::string s = captured;
    const std::size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? s : s.replace(at, from.size(), to);
  };
  struct Case {
    const char* name;
    std::string bytes;
    bool plain;  // the one-pass reader takes it
  };
  // 31 nested arrays are the most that the one-pass reader takes in an unknown member. The next
  // case puts one more pair of brackets around them and has to go to the document reader.
  const std::string deep = std::string(31, '[') + std::string(31, ']');
  const Case cases[] = {
      {"as captured", captured, true},
      {"a fleet line", MachineLine({"Intel(R) G41 Express Chipset", "Microsoft Basic Render Driver"}, "pc-2"), true},
      {"no system preference",
       with(R"("available":true,)", R"("available":false,"queryResult":"0x80004002",)"), true},
      {"an interrupted walk", with(R"("endResult":)", R"("exception":true,"endResult":)"), true},
      {"null for none", with(R"("capturedAt":"2026-12-23T12:00:00Z")", R"("capturedAt":null)"), true},
      {"an unknown member 31 deep", with(R"("keywords":)", R"("x":)" + deep + R"(,"keywords":)"), true},
      {"an unknown member 32 deep",
       with(R"("keywords":)", R"("x":[)" + deep + R"(],"keywords":)"), false},
      {"a number whose bounds the parsers draw apart", with(R"("keywords":)", R"("x":-0E400,"keywords":)"), false},
      {"a number whose bounds the parsers draw apart", with(R"("keywords":)", R"("x":-0E400,"keywords":)"), false},
      {"a member twice", with(R"("version":1,)", R"("version":1,"version":1,)"), false},
      {"units beside the description", with(R"("vendorId":4318,)", R"("descriptionUnits":[78],"vendorId":4318,)"), false},
      {"a version only sscanf reads", with(R"("31.0.101.2115")", R"("31.0.101.2115 ")"), false},
      {"an index written as 1.0", with(R"("index":2,"description")", R"("index":2.0,"description")"), false},
      {"indexes out of order", with(R"("index":2,"description")", R"("index":0,"description")"), false},
      {"a failure at a described index", with(R"({"index":1,"hr")", R"({"index":2,"hr")"), false},
      {"a preferred index no adapter has", with(R"("index":2},{"luid")", R"("index":5},{"luid")"), false},
      {"a NUL in a description", with("NVIDIA GeForce", "NVIDIA\\u0000GeForce"), false},
      {"a byte that is no UTF-8", with("NVIDIA GeForce", "NVIDIA\xff GeForce"), false},
      {"a byte-order mark", "\xEF\xBB\xBF" + captured, false},
      {"a report", R"({"tool":"mirelprobe","reportVersion":1,"adapters":[]})", false},
      {"a line past the plain bound", with(R"("note":"skipped")", R"("note":")" + std::string(300000, 'x') + "\""),
       false},
      {"not JSON", captured.substr(0, 200), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The document reader gives the reference for every case, including those that are no snapshot
    // at all, where its error is what counts.
    const SnapshotRead document = ParseSnapshotDocument(c.bytes);
    SnapshotRead plain;
    // The assignment inside the check stores the result in plain.ok, which SameRead can then
    // compare along with the rest of the value. If the reader refuses a case, the half-filled
    // value is not looked at.
    ASSERT_EQ((plain.ok = ReadPlainSnapshot(c.bytes.data(), c.bytes.size(), false, plain.machine, plain.machineName)), c.plain) << document.error;
    if (c.plain) {
      EXPECT_TRUE(mirel_test::SameRead(plain, document)) << document.error;
    }
    // Checked for all cases: whichever reader did the work, the caller gets the same result and
    // the same message.
    EXPECT_TRUE(mirel_test::SameRead(ParseSnapshot(c.bytes), document));
  }
}

// Lines lent where they lie and lines put together across reads of the file
// come out alike: ends, a CR before the LF, blank lines, a line past the limit.
TEST(MirelprobeLineReader, LinesLentOrJoinedAcrossReadsAreTheFilesLines) {
  std::vector<std::string> lines;
  std::string text;
  // More than 3 MiB of lines up to 40,000 bytes long, so line ends fall at many different offsets.
  // The 40 lines before the long one come to at most about 1.6 MB, so it is reached.
  for (std::size_t i = 0; text.size() < (std::size_t{3} << 20); ++i) {
    // Multiplying by 7919 and taking the rest spreads the lengths: 0, 7919, 15838 and so on, with
    // 7514 for i = 6. All stay below the limit of 65536.
    std::string line(i * 7919 % 40000, static_cast<char>('a' + i % 26));
    // The first line has length 0 and gets this CR, so the file begins with a line of nothing but
    // CR LF, which has to be read as an empty one.
    if (i % 5 == 0) line += '\r';
    // Replaces the line along with the CR it had just been given. At 70,000 bytes it is past
    // 65,536, and the lines after it must come out whole again.
    if (i == 40) line = std::string(70000, 'x');  // past the limit below
    text += line + "\n";
    // Builds the expected form: one CR before the line feed belongs to the line end and is
    // dropped.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(i == 40 ? "(too long)" : line);
  }
  text += "last, without an end";
  lines.push_back("last, without an end");
  for (const bool lent : {true, false}) {
    SCOPED_TRACE(lent ? "lent" : "copied");
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    LineReader reader(file, 65536);
    std::vector<std::string> read;
    bool tooLong = false;
    std::string copy;
    std::string_view view;
    // The type of the first argument picks the way of reading: a string_view is lent, a string is
    // filled with a copy. Both must stop at the same line.
    while (lent ? reader.Next(view, tooLong) : reader.Next(copy, tooLong)) {
      // A lent line is copied right away, before Next is called again. For a line past the limit
      // only the flag counts, not the text.
      read.push_back(tooLong ? "(too long)" : lent ? std::string(view) : copy);
    }
    std::fclose(file);
    ASSERT_EQ(read.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) ASSERT_EQ(read[i], lines[i]) << "line " << i + 1;
    // The long line and the last one without an end are counted too, so the numbers in messages
    // match the lines of the file. The file is closed by now, and the number is still there.
    EXPECT_EQ(reader.number(), lines.size());
  }
}
