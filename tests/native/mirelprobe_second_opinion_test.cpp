// mirelprobe's second opinion: the system's GPU preference recorded beside the
// adapters, judged against the keyword verdict in every mode that shows it.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "exit_status.h"
#include "html.h"
#include "mirelprobe_schema_text.h"
#include "second_opinion.h"
#include "snapshot.h"
#include "tool_run.h"
#include "tool_test.h"

namespace fs = std::filesystem;
using namespace mirelprobe;

namespace {

using RunResult = mirel_test::ToolRun;
using mirel_test::ReadAll;
using mirel_test::RunTool;
using mirel_test::Squeezed;
using mirel_test::TempDir;

// Fixes the last argument of the shared helper, so the tests here name just a schema definition
// and the JSON to hold against it.
rapidjson::Document Validated(const char* definition, const std::string& json) {
  return mirel_test::Validated(definition, json, "opinion");
}

// An empty part is found in every string, so a check made with an empty expectation would pass
// whatever the text says.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The strings go into the snapshot JSON as they stand, with no escaping. A name holding a double
// quote or a backslash would give malformed JSON or a different name.
struct Gpu {
  const char* name;
  const char* vendor;
  const char* device;
};

// The names serve twice, as input in the snapshot and as the text expected in notes, orders and
// pages. Changing one can also change its keyword verdict, and with it the expected outcomes
// below.
const Gpu kAmdApu{"AMD Radeon(TM) Graphics", "0x1002", "0x1638"};
const Gpu kNvidia{"NVIDIA GeForce RTX 3060 Laptop GPU", "0x10DE", "0x2520"};
const Gpu kIntelUhd{"Intel(R) UHD Graphics 630", "0x8086", "0x3E92"};
// The keywords do not count this name as discrete: first in the enumeration and preferred by the
// system, it is expected to give preferred-not-discrete.
const Gpu kIntelArc{"Intel(R) Arc(TM) A770 Graphics", "0x8086", "0x56A0"};
// The opinion leaves this adapter out: at the head of the order it is not taken as the choice, and
// beside a single GPU it does not make a second adapter.
const Gpu kSoftware{"Microsoft Basic Render Driver", "0x1414", "0x008C"};

// An order by enumeration index; -1 stands for an adapter the enumeration did not describe.
std::string Order(const std::vector<int>& order) {
  // Order({1, -1}) gives two entries: lowPart 4097 with index 1, then lowPart 39321 with index
  // null. The numbers are the decimal forms of 0x1000 + 1 and 0x9999.
  std::string s = "{\"adapters\": [";
  for (std::size_t i = 0; i < order.size(); ++i) {
    const int at = order[i];
    // The base 0x1000 must stay the same as in SnapshotText, so that an entry carries both the
    // index and the LUID of the adapter it means. The std::string around the literal is needed
    // because two plain C strings cannot be joined with +.
    s += (i ? ", " : "") + std::string("{\"luid\": {\"highPart\": 0, \"lowPart\": ") +
         std::to_string(at < 0 ? 0x9999 : 0x1000 + at) + "}, \"index\": " + (at < 0 ? "null" : std::to_string(at)) + "}";
  }
  return s + "], \"endResult\": \"0x887A0002\"}";
}

// preference: "" for none recorded, "lacking" for a factory without IDXGIFactory6.
std::string SnapshotText(const std::vector<Gpu>& gpus, const std::string& preference) {
  // An adapter's index is its position in gpus, and its LUID is 0x1000 plus that position. The
  // numbers given to Order are therefore positions in this same vector.
  std::string s = "{\"format\": \"mirelprobe-snapshot\", \"version\": 1, \"adapters\": [";
  for (std::size_t i = 0; i < gpus.size(); ++i) {
    s += (i ? ", " : "") + std::string("{\"index\": ") + std::to_string(i) + ", \"description\": \"" + gpus[i].name +
         "\", \"vendorId\": \"" + gpus[i].vendor + "\", \"deviceId\": \"" + gpus[i].device +
         "\", \"luid\": {\"highPart\": 0, \"lowPart\": " + std::to_string(0x1000 + i) + "}}";
  }
  s += "]";
  // The word "lacking" becomes a complete gpuPreference object, and an empty string leaves the
  // member out. Other text is spliced in unchecked, which lets the refusal test pass in values
  // such as [] or {}.
  if (preference == "lacking") {
    s += ", \"gpuPreference\": {\"available\": false, \"queryResult\": \"0x80004002\"}";
  } else if (!preference.empty()) {
    s += ", \"gpuPreference\": " + preference;
  }
  return s + "}\n";
}

// The two orders are independent: they may differ in length, and one may hold an adapter the other
// lacks, as in Preference({-1, 1, 0}, {0, 1}).
std::string Preference(const std::vector<int>& highPerformance, const std::vector<int>& minimumPower) {
  return "{\"available\": true, \"highPerformance\": " + Order(highPerformance) +
         ", \"minimumPower\": " + Order(minimumPower) + "}";
}

// The outcome is compared with the JSON field and is also the code looked for among the notes. An
// empty noteNames means that no note with that code may appear.
struct OpinionCase {
  const char* name;
  std::vector<Gpu> gpus;
  std::string preference;
  const char* outcome;
  const char* summary;                 // the end of the --summary line
  std::vector<std::string> noteNames;  // the adapters a disagreement note names, or none
};

// The verdict follows the first GPU in gpus, and the system's choice is the first entry of the
// high-performance order that is not the software adapter. With the order {2, 1, 0} and software
// at 2, the choice is adapter 1. An entry that was not enumerated is not skipped in this way: {-1,
// 1, 0} gives unmatched, not adapter 1.
const std::vector<OpinionCase>& OpinionCases() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // for the loop that uses it.
  static const std::vector<OpinionCase> cases = {
      {"AMD APU first, NVIDIA preferred", {kAmdApu, kNvidia, kSoftware}, Preference({1, 0, 2}, {0, 1, 2}),
       "discrete-not-preferred", "system disagrees (discrete by keywords, high-performance choice adapter 1)",
       {kAmdApu.name, kNvidia.name}},
      {"Arc first and preferred", {kIntelArc, kIntelUhd}, Preference({0, 1}, {1, 0}), "preferred-not-discrete",
       "system disagrees (not discrete by keywords, yet the high-performance choice)", {kIntelArc.name, kIntelUhd.name}},
      {"NVIDIA first and preferred", {kNvidia, kIntelUhd}, Preference({0, 1}, {1, 0}), "agree-discrete",
       "system agrees (discrete)", {}},
      // A hybrid laptop: the NVIDIA GPU the verdict looks past is never called agreement.
      {"Intel first, NVIDIA preferred", {kIntelUhd, kNvidia, kSoftware}, Preference({1, 0, 2}, {0, 1, 2}),
       "discrete-ignored", "system disagrees (a discrete adapter the verdict ignores, high-performance choice adapter 1)",
       {kIntelUhd.name, kNvidia.name}},
      {"software adapter first in the order is passed over", {kIntelUhd, kNvidia, kSoftware},
       Preference({2, 1, 0}, {2, 0, 1}), "discrete-ignored",
       "system disagrees (a discrete adapter the verdict ignores, high-performance choice adapter 1)",
       {kIntelUhd.name, kNvidia.name}},
      {"Intel first, a GPU without a discrete name preferred", {kIntelUhd, kIntelArc}, Preference({1, 0}, {0, 1}),
       "agree-integrated", "system agrees (integrated)", {}},
      {"one GPU beside the software adapter", {kNvidia, kSoftware}, Preference({0, 1}, {0, 1}), "too-few-adapters",
       "no second opinion (fewer than two adapters)", {}},
      {"choice not enumerated", {kIntelUhd, kNvidia}, Preference({-1, 1, 0}, {0, 1}), "unmatched",
       "no second opinion (the system's choice was not enumerated)", {}},
      {"factory without IDXGIFactory6", {kAmdApu, kNvidia}, "lacking", "no-interface",
       "no second opinion (no IDXGIFactory6)", {}},
      {"older snapshot", {kAmdApu, kNvidia}, "", "not-recorded", "no second opinion recorded", {}},
  };
  return cases;
}

}  // namespace

TEST(MirelprobeSecondOpinion, EachOutcomeInReportSummaryAndJson) {
  TempDir dir("opinion_cases");
  for (const OpinionCase& c : OpinionCases()) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.Write("machine.json", SnapshotText(c.gpus, c.preference));
    // Holds the handmade snapshot itself against the schema, so that a mistake in the builders
    // above shows up apart from a mistake in the tool's output.
    Validated("snapshot", SnapshotText(c.gpus, c.preference));

    const RunResult json = RunTool({"--replay", file, "--json"});
    // An ASSERT leaves the whole test, so the cases after a failing one do not run. The EXPECT
    // checks let the loop go on.
    ASSERT_EQ(json.status, kExitOk) << json.err;
    const rapidjson::Document doc = Validated("report", json.out);
    // Guards the lookups below, since RapidJSON's operator[] asserts when a member is missing
    // instead of returning an error.
    ASSERT_TRUE(doc.IsObject() && doc.HasMember("secondOpinion"));
    EXPECT_STREQ(doc["secondOpinion"]["outcome"].GetString(), c.outcome);
    // The opinion must judge the same keyword answer that the verdict reports, so the two fields
    // are compared with each other and not with a value in the table.
    EXPECT_EQ(doc["secondOpinion"]["keywordsDiscrete"].GetBool(), doc["verdict"]["discrete"].GetBool());
    std::size_t disagreements = 0;
    for (const auto& n : doc["notes"].GetArray()) {
      // Other notes may stand beside the disagreement note, so those with another code are passed
      // over and not counted as failures.
      if (std::string(n["code"].GetString()) != c.outcome) continue;
      ++disagreements;
      for (const std::string& name : c.noteNames) EXPECT_TRUE(Has(n["text"].GetString(), name)) << n["text"].GetString();
    }
    // A disagreement must be told exactly once. For agree-discrete the count is 0, for
    // discrete-ignored it is 1.
    EXPECT_EQ(disagreements, c.noteNames.empty() ? 0u : 1u);

    const RunResult summary = RunTool({"--replay", file, "--summary"});
    ASSERT_EQ(summary.status, kExitOk);
    // The leading comma and the final newline pin the text down as the last clause of the line.
    // Extra words after it would fail the check.
    EXPECT_TRUE(Has(summary.out, ", " + std::string(c.summary) + "\n")) << summary.out;
    EXPECT_EQ(std::count(summary.out.begin(), summary.out.end(), '\n'), 1);

    const RunResult human = RunTool({"--replay", file});
    ASSERT_EQ(human.status, kExitOk);
    const std::string text = Squeezed(human.out);
    EXPECT_TRUE(Has(text, "System GPU preference (IDXGIFactory6):")) << human.out;
    // Each note in the JSON report must also appear in the readable one. Both sides go through
    // Squeezed, so they are compared in the same form.
    for (const auto& n : doc["notes"].GetArray()) EXPECT_TRUE(Has(text, Squeezed(n["text"].GetString()))) << human.out;
    // The notes that answer "but I have a discrete GPU" come right after the answers.
    const std::size_t answersEnd = human.out.find("\n\n");
    for (const auto& n : doc["notes"].GetArray()) {
      const std::string code = n["code"].GetString();
      // The place near the top is required for these two codes alone. Other notes may stand
      // anywhere in the report.
      if (code != "discrete-ignored" && code != "discrete-not-first") continue;
      const std::size_t at = text.find(Squeezed(std::string("note: ") + n["text"].GetString()));
      // The position was found in squeezed text, so the part before the first blank line is
      // squeezed too before its length is taken. A note that is not found gives npos, which fails
      // this comparison as well.
      EXPECT_LT(at, Squeezed(human.out.substr(0, answersEnd)).size()) << code << "\n" << human.out;
    }
    if (c.preference.empty()) {
      EXPECT_TRUE(Has(text, "no second opinion recorded"));
    } else if (c.preference == "lacking") {
      EXPECT_TRUE(Has(text, "lacks IDXGIFactory6 (QueryInterface: hr 0x80004002"));
    }
  }
}

// Both orders are shown by name, and the LUID of an adapter the enumeration did not describe.
TEST(MirelprobeSecondOpinion, OrdersAreShownByNameAndRank) {
  // The high-performance order puts an undescribed adapter between two described ones, to show
  // that it keeps its place in the list instead of being dropped.
  TempDir dir("opinion_orders");
  const std::string file =
      dir.Write("m.json", SnapshotText({kIntelUhd, kNvidia, kSoftware}, Preference({1, -1, 0, 2}, {0, 1, 2})));
  const RunResult human = RunTool({"--replay", file});
  ASSERT_EQ(human.status, kExitOk);
  const std::string text = Squeezed(human.out);
  // 0x9999 is the LUID that Order writes for -1. Having no name to show, the report prints the
  // LUID in its place.
  EXPECT_TRUE(Has(text, "high performance: #1 \"" + std::string(kNvidia.name) +
                            "\", LUID 0x00000000:0x00009999 (not enumerated), #0 \"" + kIntelUhd.name + "\", #2"))
      << human.out;
  EXPECT_TRUE(Has(text, "minimum power: #0 \"" + std::string(kIntelUhd.name) + "\", #1")) << human.out;

  // Binary mode hands the parser the bytes as they are on disk, with no newline translation on
  // Windows.
  std::ifstream in(file, std::ios::binary);
  const SnapshotRead read = ParseSnapshot(std::string(std::istreambuf_iterator<char>(in), {}));
  ASSERT_TRUE(read.ok) << read.error;
  // Ranks count from 1, and the undescribed adapter takes up a rank: in {1, -1, 0, 2} adapter 0
  // comes third. An adapter that is not in the order, such as 7, has rank 0.
  EXPECT_EQ(PreferenceRank(read.machine.preference.highPerformance, 0), 3u);
  EXPECT_EQ(PreferenceRank(read.machine.preference.minimumPower, 0), 1u);
  EXPECT_EQ(PreferenceRank(read.machine.preference.minimumPower, 7), 0u);
}

// What a capture writes reads back the same, through the snapshot and the --json report alike.
TEST(MirelprobeSecondOpinion, PreferenceSurvivesSnapshotAndReport) {
  // The second item is spelled as std::string because the braced list must hold a single type for
  // the loop to deduce it.
  for (const std::string& preference : {Preference({1, -1, 0}, {0, 1}), std::string("lacking")}) {
    SCOPED_TRACE(preference);
    const SnapshotRead first = ParseSnapshot(SnapshotText({kAmdApu, kNvidia}, preference));
    ASSERT_TRUE(first.ok) << first.error;
    const std::string written = WriteSnapshot(first.machine);
    Validated("snapshot", written);
    const SnapshotRead again = ParseSnapshot(written);
    ASSERT_TRUE(again.ok) << again.error;
    // The second writing is compared with the first, not with the handmade text, whose spacing
    // need not match the writer's. Equal strings show that parsing lost nothing the writer puts
    // out.
    EXPECT_EQ(WriteSnapshot(again.machine), written);

    TempDir dir("opinion_report");
    const RunResult report = RunTool({"--replay", dir.Write("s.json", written), "--json"});
    ASSERT_EQ(report.status, kExitOk);
    // The report is itself the input of the second run, so it has to carry the preference along
    // for the opinion to be worked out again.
    const RunResult fromReport = RunTool({"--replay", dir.Write("r.json", report.out), "--json"});
    ASSERT_EQ(fromReport.status, kExitOk) << fromReport.err;
    const rapidjson::Document a = Validated("report", report.out);
    const rapidjson::Document b = Validated("report", fromReport.out);
    // RapidJSON compares by value here, so the order of an object's members does not matter, while
    // the order of the array entries does.
    EXPECT_TRUE(a["gpuPreference"] == b["gpuPreference"]);
    EXPECT_TRUE(a["secondOpinion"] == b["secondOpinion"]);
  }
}

TEST(MirelprobeSecondOpinion, BadPreferenceFieldsAreRefusedWithTheirPlace) {
  // Two adapters are described, so 0 and 1 are the valid indexes, and the 5 used below points at
  // nothing.
  const std::vector<Gpu> gpus = {kIntelUhd, kNvidia};
  // A well-formed order for the half that is not under test, so that each message can come only
  // from the field its case spoils.
  const std::string order = Order({0});
  const struct {
    const char* name;
    std::string preference;
    const char* says;
  } cases[] = {
      {"not an object", "[]", "gpuPreference: expected an object"},
      {"no available", "{}", "gpuPreference.available: expected true or false"},
      {"lacking without the code", "{\"available\": false}", "gpuPreference.queryResult: expected the HRESULT"},
      {"an order missing", "{\"available\": true, \"highPerformance\": " + order + "}",
       "gpuPreference.minimumPower: missing"},
      {"index of no adapter", Preference({0, 5}, {0}), "gpuPreference.highPerformance.adapters[1].index: no described adapter"},
      {"index missing",
       "{\"available\": true, \"highPerformance\": {\"adapters\": [{\"luid\": {\"highPart\": 0, \"lowPart\": 1}}]}, "
       "\"minimumPower\": " + order + "}",
       "gpuPreference.highPerformance.adapters[0].index: missing"},
      {"bad LUID",
       "{\"available\": true, \"highPerformance\": " + order +
           ", \"minimumPower\": {\"adapters\": [{\"luid\": {\"highPart\": 0}, \"index\": 0}]}}",
       "gpuPreference.minimumPower.adapters[0].luid: expected"},
  };
  TempDir dir("opinion_bad");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.Write("bad.json", SnapshotText(gpus, c.preference));
    const RunResult r = RunTool({"--replay", file});
    EXPECT_EQ(r.status, kExitSnapshot);
    // The message must give the file, then the path of the field down to the array entry, as in
    // adapters[1].index for the second entry.
    EXPECT_TRUE(Has(r.err, file + ": " + c.says)) << r.err;
    // One newline means a single message: the bad field is reported without further errors in its
    // wake.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
  }
}

// The list maintainer's measure: how often the keywords agree with the system across a corpus.
TEST(MirelprobeSecondOpinion, CorpusTableCountsEachOutcomeAndListsItsDisagreements) {
  TempDir dir("opinion_corpus");
  // Twelve machines: three agree as discrete, one as integrated, two have a discrete first adapter
  // the system does not choose, one has the reverse, two have an ignored discrete adapter, and
  // three give no opinion. Adding a row means changing the counts below.
  const struct {
    const char* file;
    std::vector<Gpu> gpus;
    std::string preference;
  } machines[] = {
      {"apu-1.json", {kAmdApu, kNvidia, kSoftware}, Preference({1, 0, 2}, {0, 1, 2})},
      {"apu-2.json", {kAmdApu, kNvidia}, Preference({1, 0}, {0, 1})},
      {"arc.json", {kIntelArc, kIntelUhd}, Preference({0, 1}, {1, 0})},
      {"nvidia-1.json", {kNvidia, kIntelUhd}, Preference({0, 1}, {1, 0})},
      {"nvidia-2.json", {kNvidia, kIntelUhd}, Preference({0, 1}, {1, 0})},
      {"nvidia-3.json", {kNvidia, kAmdApu}, Preference({0, 1}, {1, 0})},
      {"intel-1.json", {kIntelUhd, kNvidia, kSoftware}, Preference({1, 0, 2}, {0, 1, 2})},
      {"intel-2.json", {kIntelUhd, kNvidia}, Preference({1, 0}, {0, 1})},
      {"intel-arc.json", {kIntelUhd, kIntelArc}, Preference({1, 0}, {0, 1})},
      {"old.json", {kIntelUhd, kNvidia}, ""},
      {"win7.json", {kIntelUhd, kNvidia}, "lacking"},
      {"single.json", {kNvidia}, Preference({0}, {0})},
  };
  for (const auto& m : machines) dir.Write(m.file, SnapshotText(m.gpus, m.preference));

  const RunResult text = RunTool({"--replay", dir.Path()});
  ASSERT_EQ(text.status, kExitOk) << text.err;
  const std::size_t table = text.out.find("\nSecond opinion, the keyword verdict against the system's high-performance choice:\n");
  ASSERT_NE(table, std::string::npos) << text.out;
  // Everything before the table is cut off, so a label or file name printed earlier in the output
  // cannot satisfy the checks below.
  const std::string rest = text.out.substr(table);
  for (const char* row : {"  agree, discrete ", "  agree, integrated ", "  discrete by keywords, not the system's choice ",
                          "  the system's choice, not discrete by keywords ",
                          "  a later discrete adapter the verdict ignores "}) {
    EXPECT_TRUE(Has(rest, row)) << row;
  }
  // Finds the label between two leading spaces and one trailing space, skips the padding and reads
  // the number. For "agree, integrated", 17 characters long, the search for the number starts 19
  // past the match. A missing row gives -1, which fails the comparison without throwing.
  auto count = [&](const std::string& label) {
    const std::size_t at = rest.find("  " + label + " ");
    if (at == std::string::npos) return -1;
    return std::stoi(rest.substr(rest.find_first_not_of(' ', at + label.size() + 2)));
  };
  EXPECT_EQ(count("agree, discrete"), 3);
  EXPECT_EQ(count("agree, integrated"), 1);
  EXPECT_EQ(count("a later discrete adapter the verdict ignores"), 2);
  EXPECT_EQ(count("discrete by keywords, not the system's choice"), 2);
  EXPECT_EQ(count("the system's choice, not discrete by keywords"), 1);
  EXPECT_TRUE(Has(rest, "  without a second opinion: no second opinion recorded 1, no IDXGIFactory6 1, fewer than two "
                        "adapters 1\n"))
      << rest;
  // Each disagreement lists its machines, with both names.
  const std::size_t first = rest.find("\nDiscrete by keywords, not the system's choice (2):\n");
  const std::size_t second = rest.find("\nThe system's choice, not discrete by keywords (1):\n");
  ASSERT_NE(first, std::string::npos) << rest;
  ASSERT_NE(second, std::string::npos) << rest;
  // Ends at the next heading, so the file names must stand in their own list. This relies on the
  // lists coming in the order in which their headings are looked up here.
  const std::string firstList = rest.substr(first, second - first);
  for (const char* file : {"apu-1.json: ", "apu-2.json: "}) EXPECT_TRUE(Has(firstList, file)) << firstList;
  EXPECT_TRUE(Has(firstList, kNvidia.name) && Has(firstList, kAmdApu.name));
  EXPECT_TRUE(Has(rest.substr(second), "arc.json: the first adapter, adapter 0 \"Intel(R) Arc(TM) A770 Graphics\""));
  const std::size_t third = rest.find("\nA later discrete adapter the verdict ignores (2):\n");
  ASSERT_NE(third, std::string::npos) << rest;
  for (const char* file : {"intel-1.json: ", "intel-2.json: "}) EXPECT_TRUE(Has(rest.substr(third), file)) << rest;

  const RunResult json = RunTool({"--replay", dir.Path(), "--json"});
  ASSERT_EQ(json.status, kExitOk);
  const rapidjson::Document batch = Validated("batch", json.out);
  ASSERT_TRUE(batch.IsObject());
  std::size_t disagreeing = 0;
  for (const auto& e : batch["snapshots"].GetArray()) {
    const std::string code = e["secondOpinion"].GetString();
    // In the batch format secondOpinion is the code itself, not an object as in a single report.
    // Each comparison that holds adds 1.
    disagreeing += code == "discrete-not-preferred" || code == "preferred-not-discrete" || code == "discrete-ignored";
  }
  // Two not preferred, one preferred but not discrete, and two ignored, the same five machines
  // that the text lists under its three headings.
  EXPECT_EQ(disagreeing, 5u);

  // A corpus of older snapshots only has no table to show.
  TempDir old("opinion_old");
  // Neither file records a preference. In the mixed corpus above, such a machine was still counted
  // in the line of those without an opinion.
  old.Write("a.json", SnapshotText({kIntelUhd, kNvidia}, ""));
  old.Write("b.json", SnapshotText({kNvidia}, ""));
  const RunResult quiet = RunTool({"--replay", old.Path()});
  EXPECT_EQ(quiet.out.find("Second opinion"), std::string::npos) << quiet.out;
}

TEST(MirelprobeHtml, EscapesEveryTextItCarries) {
  // The control character input is written as two joined literals because \x takes in every hex
  // digit that follows: "\x01b" would be the one byte 0x1B. Such characters come out as visible
  // text, while a byte that is not valid UTF-8 becomes U+FFFD, the bytes EF BF BD.
  const struct {
    const char* name;
    std::string text;
    std::string html;
  } cases[] = {
      {"markup", "<script>x</script>", "&lt;script&gt;x&lt;/script&gt;"},
      {"ampersand and quotes", "A&B \"C\" 'D'", "A&amp;B &quot;C&quot; &#39;D&#39;"},
      {"control characters", std::string("a\x01" "b\x7F", 4), "a\\x01b\\x7F"},
      {"bad UTF-8", "x\xFFy", "x\xEF\xBF\xBDy"},
      {"plain non-ASCII", "\xC3\x84md", "\xC3\x84md"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HtmlEscape(c.text), c.html);
  }
}

// The page is output like a capture: kept unless --force, never over a file the run reads.
TEST(MirelprobeHtml, PagesAreWrittenOnlyWhereAllowed) {
  TempDir dir("opinion_html");
  const std::string snap = dir.Write("corpus/m.json", SnapshotText({kAmdApu, kNvidia}, Preference({1, 0}, {0, 1})));
  dir.Write("corpus/n.json", SnapshotText({kIntelUhd}, ""));
  // The page lies beside the corpus folder and not in it, so writing it does not change what the
  // batch runs read.
  const std::string page = dir.Path("page.html");

  const RunResult first = RunTool({"--replay", snap, "--html", page, "--json"});
  EXPECT_EQ(first.status, kExitOk) << first.err;
  Validated("report", first.out);  // standard output keeps its own format
  // The notice goes to standard error, which leaves standard output as pure JSON for the check
  // above.
  EXPECT_TRUE(Has(first.err, "mirelprobe: wrote the report as a page to " + page));
  const std::string written = ReadAll(page);
  EXPECT_TRUE(Has(written, "<td>AMD Radeon(TM) Graphics</td>"));
  EXPECT_TRUE(Has(written, "<td class=\"n\">2</td>"));  // the APU's high-performance rank

  // With the page text read before it, this is the baseline for the loop: after each refused run
  // both files must still hold exactly these bytes.
  const std::string snapBefore = ReadAll(snap);
  // --force lifts the refusal for an existing page, but not the one for a file the run reads. In
  // the expect case e.json does not exist beforehand; the clash is between two outputs of the same
  // run.
  const struct {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* says;
  } cases[] = {
      {"existing page", {"--replay", snap, "--html", page}, kExitCapture, "exists; add --force"},
      {"over the snapshot", {"--replay", snap, "--html", snap, "--force"}, kExitCapture, "never replaced"},
      {"over a corpus file", {"--replay", dir.Path("corpus"), "--html", snap, "--force"}, kExitCapture, "never replaced"},
      {"over the expect file being written",
       {"--replay", dir.Path("corpus"), "--write-expect", dir.Path("e.json"), "--html", dir.Path("e.json")},
       kExitCapture, "never replaced"},
      {"standard output", {"--replay", snap, "--html", "-"}, kExitUsage, "need a FILE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = RunTool(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(Has(r.err, c.says)) << r.err;
    EXPECT_EQ(ReadAll(snap), snapBefore);
    EXPECT_EQ(ReadAll(page), written);
  }
  // Has to come after the loop, because it replaces the page that the loop compares with its first
  // contents.
  const RunResult forced = RunTool({"--replay", dir.Path("corpus"), "--html", page, "--force"});
  EXPECT_EQ(forced.status, kExitOk) << forced.err;
  EXPECT_TRUE(Has(ReadAll(page), "<h1>mirelprobe: 2 snapshots</h1>"));
  std::size_t leftovers = 0;
  // Looks at the top folder only, where the page is written. A file left there with .tmp in its
  // name would be counted.
  for (const auto& e : fs::directory_iterator(dir.Path())) leftovers += e.path().filename().string().find(".tmp") != std::string::npos;
  EXPECT_EQ(leftovers, 0u);
}

// With --expect the batch page counts and lists every flip.
TEST(MirelprobeHtml, BatchPageShowsTheFlips) {
  TempDir dir("opinion_flips");
  dir.Write("corpus/intel.json", SnapshotText({kIntelUhd, kNvidia}, Preference({1, 0}, {0, 1})));
  dir.Write("corpus/apu.json", SnapshotText({kAmdApu}, ""));
  const std::string expect = dir.Path("built-in.expect.json");
  // The expectations are recorded with the built-in list first. The later run with another list
  // then has something to differ from.
  ASSERT_EQ(RunTool({"--replay", dir.Path("corpus"), "--write-expect", expect}).status, kExitOk);
  // The lower-case entry matches "UHD" in the Intel name, so intel.json flips to unsupported. The
  // AMD name does not contain it, so apu.json stays as it was and the count is 1.
  const std::string list = dir.Write("uhd.json", "[\"uhd\"]");
  const std::string page = dir.Path("flips.html");
  const RunResult r = RunTool({"--replay", dir.Path("corpus"), "--expect", expect, "--keywords", list, "--html", page});
  // A flip sets the exit status, yet the page must still be written, since it is what shows the
  // flips.
  EXPECT_EQ(r.status, kExitExpectDiffers) << r.err;
  const std::string html = ReadAll(page);
  EXPECT_TRUE(Has(html, "<tr><th>verdicts that differ from the expect file</th><td class=\"n\">1</td></tr>")) << html;
  EXPECT_TRUE(Has(html, "<tr class=\"bad\"><td class=\"n\">1</td><td>unsupported yes, expected no; before: rule none; "
                        "now: keyword &quot;uhd&quot; in &quot;Intel(R) UHD Graphics 630&quot;</td><td>intel.json</td>"))
      << html;
  EXPECT_TRUE(Has(html, "Keyword list: " + list + ", 1 entry")) << html;
  // The keyword report's row: one machine hit, the name, and the verdict it decides.
  EXPECT_TRUE(Has(html, "<td><code>uhd</code></td><td class=\"n\">1</td><td>Intel(R) UHD Graphics 630</td>"
                        "<td data-key=\"1\">1</td>"))
      << html;
}

// A replayed report's page shows what it recorded beside an answer that differs.
TEST(MirelprobeHtml, ReplayedReportShowsTheRecordedVerdict) {
  TempDir dir("opinion_recorded");
  const std::string snap = dir.Write("m.json", SnapshotText({kAmdApu, kNvidia}, Preference({1, 0}, {0, 1})));
  const RunResult report = RunTool({"--replay", snap, "--json"});
  ASSERT_EQ(report.status, kExitOk);
  std::string edited = report.out;
  // Depends on the exact layout of the --json output: discrete comes first in verdict, on a new
  // line with four spaces. If the layout changes, the ASSERT below stops the test before an
  // unedited report is replayed.
  const std::string was = "\"verdict\": {\n    \"discrete\": true";
  const std::size_t at = edited.find(was);
  ASSERT_NE(at, std::string::npos) << edited;
  // Only the recorded answer is turned round. The adapters stay the same, so working out the
  // verdict again still gives yes against the recorded no.
  edited.replace(at, was.size(), "\"verdict\": {\n    \"discrete\": false");
  const std::string page = dir.Path("r.html");
  const RunResult r = RunTool({"--replay", dir.Write("report.json", edited), "--html", page});
  EXPECT_EQ(r.status, kExitRecordedDiffers) << r.err;
  const std::string html = ReadAll(page);
  EXPECT_TRUE(Has(html, "<tr><th>discrete</th><td class=\"yes\">yes</td><td class=\"bad\">the report recorded no</td>"))
      << html;
  // The untouched answer is the counterpart: a row that still matches must say so and not be
  // marked as differing.
  EXPECT_TRUE(Has(html, "<tr><th>unsupported</th><td>no</td><td>as recorded</td>")) << html;
  EXPECT_TRUE(Has(html, "<p>As the report recorded it, 6 entries:")) << html;
  // The page is titled for what it shows, and says which of the two outcomes it is.
  EXPECT_TRUE(Has(html, "<h1>Assessment of a report</h1>")) << html;
  EXPECT_TRUE(Has(html, "<p class=\"bad\">RECORDED VERDICT DIFFERS: the report&#39;s own list")) << html;
  // The same machine replayed from its snapshot, which records no verdict, so the page has nothing
  // to compare and must not mention one.
  const std::string snapPage = dir.Path("s.html");
  ASSERT_EQ(RunTool({"--replay", snap, "--html", snapPage}).status, kExitOk);
  const std::string snapHtml = ReadAll(snapPage);
  EXPECT_TRUE(Has(snapHtml, "<h1>Assessment of a snapshot</h1>")) << snapHtml;
  EXPECT_FALSE(Has(snapHtml, "RECORDED VERDICT")) << snapHtml;
}

// The schema lists each outcome's code once; the outcomes' table gives the same codes.
TEST(MirelprobeSecondOpinion, TheSchemasOutcomesAreTheTables) {
  rapidjson::Document schema;
  schema.Parse(kMirelprobeSchema);
  ASSERT_FALSE(schema.HasParseError());
  std::vector<std::string> listed;
  // Each entry of oneOf is read as an enum with a single value. Further values in the same enum
  // would not be looked at.
  for (const auto& o : schema["definitions"]["secondOpinionOutcome"]["oneOf"].GetArray()) {
    listed.push_back(o["enum"][0].GetString());
  }
  std::vector<std::string> codes;
  // The cast relies on the outcomes being numbered from 0 to kOpinionCount - 1 without gaps. A new
  // outcome needs its entry in the schema as well, or the two lists differ in length.
  for (int i = 0; i < kOpinionCount; ++i) codes.push_back(OpinionCode(static_cast<Opinion>(i)));
  // Sorting makes the order in either place irrelevant. Duplicates still count, as these are
  // vectors and not sets, so a code listed twice on one side fails the comparison.
  std::sort(listed.begin(), listed.end());
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(listed, codes);
}
