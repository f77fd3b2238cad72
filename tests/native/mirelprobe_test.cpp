// mirelprobe natively: what a replay reports for the committed snapshots, what
// a keyword file changes, and a clear one-line error for every bad input.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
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
#include "run.h"
#include "snapshot.h"

namespace fs = std::filesystem;
using namespace mirelprobe;

namespace {

const fs::path kSnapshots = MIRELPROBE_SNAPSHOTS;

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

RunResult RunTool(const std::vector<std::string>& args) {
  RunResult r;
  r.out = r.err = "sentinel";
  r.status = mirelprobe::Run(args, r.out, r.err);
  return r;
}

std::size_t Lines(const std::string& s) {
  std::size_t n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

class TempDir {
 public:
  TempDir() : path_(fs::temp_directory_path() / ("mirelprobe_test_" + std::to_string(getpid()))) {
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string Write(const std::string& name, const std::string& bytes) const {
    const fs::path p = path_ / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  std::string Path(const std::string& name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

std::string Snapshot(const std::string& name) { return (kSnapshots / name).string(); }

// The --json report, parsed; fails the test when it is not one JSON object.
rapidjson::Document JsonReportOf(const RunResult& r) {
  rapidjson::Document doc;
  doc.Parse(r.out.c_str());
  EXPECT_FALSE(doc.HasParseError()) << r.out;
  EXPECT_TRUE(doc.IsObject());
  return doc;
}

std::vector<std::string> UnsupportedRules(const rapidjson::Document& doc) {
  std::vector<std::string> rules;
  for (const auto& r : doc["reasons"]["unsupported"].GetArray()) rules.push_back(r["rule"].GetString());
  return rules;
}

bool AnyNoteHas(const rapidjson::Document& doc, const std::string& part) {
  for (const auto& n : doc["notes"].GetArray()) {
    if (std::string(n.GetString()).find(part) != std::string::npos) return true;
  }
  return false;
}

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
  std::set<std::string> covered;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    covered.insert(c.file);
    const RunResult r = RunTool({"--replay", Snapshot(c.file), "--json"});
    ASSERT_EQ(r.status, kExitOk) << r.err;
    EXPECT_EQ(r.err, "sentinel");
    const rapidjson::Document doc = JsonReportOf(r);
    const auto& v = doc["verdict"];
    EXPECT_EQ(v["discrete"].GetBool(), c.discrete);
    EXPECT_EQ(v["unsupported"].GetBool(), c.unsupported);
    if (c.name) {
      ASSERT_TRUE(v["name"].IsString());
      EXPECT_EQ(v["name"].GetString(), *c.name);
    } else {
      EXPECT_TRUE(v["name"].IsNull());
    }
    EXPECT_STREQ(doc["mode"].GetString(), "replay");
    EXPECT_TRUE(doc["agree"].GetBool());
    EXPECT_STREQ(doc["reasons"]["discrete"]["rule"].GetString(), c.discreteRule);
    EXPECT_EQ(UnsupportedRules(doc), c.unsupportedRules);
    if (*c.note) {
      EXPECT_TRUE(AnyNoteHas(doc, c.note)) << r.out;
    }

    // The human report states the same three answers.
    const RunResult human = RunTool({"--replay", Snapshot(c.file)});
    ASSERT_EQ(human.status, kExitOk);
    EXPECT_NE(human.out.find(std::string("  discrete      ") + (c.discrete ? "yes" : "no") + "\n"), std::string::npos);
    EXPECT_NE(human.out.find(std::string("  unsupported   ") + (c.unsupported ? "yes" : "no") + "\n"),
              std::string::npos);
    EXPECT_NE(human.out.find("  name          " + (c.name ? "\"" + *c.name + "\"" : "(not written)") + "\n"),
              std::string::npos)
        << human.out;
  }
  for (const auto& entry : fs::directory_iterator(kSnapshots)) {
    EXPECT_TRUE(covered.count(entry.path().filename().string())) << "no case for " << entry.path();
  }
}

TEST(MirelprobeReplay, KeywordFileReplacesTheListForTheAssessment) {
  struct Case {
    const char* name;
    const char* keywords;
    const char* snapshot;
    bool unsupported;
    const char* keyword;  // the matching keyword, or null for none
    int place;
    int adapter;
    const char* note;
  };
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
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.Write("keywords.json", c.keywords);
    const RunResult r = RunTool({"--replay", Snapshot(c.snapshot), "--keywords", file, "--json"});
    ASSERT_EQ(r.status, kExitOk) << r.err;
    const rapidjson::Document doc = JsonReportOf(r);
    EXPECT_EQ(doc["verdict"]["unsupported"].GetBool(), c.unsupported);
    EXPECT_STREQ(doc["keywords"]["source"].GetString(), "file");
    const rapidjson::Value* hit = nullptr;
    for (const auto& reason : doc["reasons"]["unsupported"].GetArray()) {
      if (std::string(reason["rule"].GetString()) == "keyword") hit = &reason;
    }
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
    std::string text;
    const char* says;
  };
  const Case cases[] = {
      {"trailing comma", R"(["x",])", "not valid JSON: Invalid value. (at offset 5)"},
      {"comment", R"(["x"] // c)", "not valid JSON: The document root must not be followed by other values. (at offset 6)"},
      {"two arrays", R"(["x"]["y"])", "followed by other values. (at offset 5)"},
      {"empty text", "", "not valid JSON: The document is empty. (at offset 0)"},
      {"lone high surrogate", R"(["\ud800"])", "The surrogate pair in string is invalid."},
      {"leading zero in an ignored element", R"(["x", 01])", "not valid JSON"},
      {"object", R"({"list": ["x"]})", "root is not an array (it is an object)"},
      {"bare string", R"("x")", "root is not an array (it is a string)"},
      {"empty array", " [ ]\r\n", "empty array"},
      {"NUL ends the text", std::string("[\0\"x\"]", 6), "the NUL byte at offset 1"},
      {"a million brackets", std::string(1000000, '['), "not valid JSON"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.Write("keywords.json", c.text);
    const RunResult r = RunTool({"--replay", Snapshot("nvidia-first.json"), "--keywords", file});
    EXPECT_EQ(r.status, kExitKeywords);
    EXPECT_EQ(r.out, "sentinel");
    EXPECT_NE(r.err.find("UpdateUnsupportVGA would ignore this text: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(Lines(r.err), 1u) << r.err;
  }
}

TEST(MirelprobeReplay, BadFilesGetOneLineAndTheirOwnStatus) {
  TempDir dir;
  const std::string good = Snapshot("nvidia-first.json");
  const std::string head = R"({"format": "mirelprobe-snapshot", "version": 1, )";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const std::vector<Case> cases = {
      {"missing snapshot", {"--replay", dir.Path("none.json")}, kExitSnapshot, "cannot open"},
      {"snapshot is a folder", {"--replay", dir.Path("")}, kExitSnapshot, "cannot read"},
      {"huge snapshot", {"--replay", dir.Write("huge.json", std::string(kMaxSnapshotBytes + 1, ' '))}, kExitSnapshot,
       "larger than the limit"},
      {"empty snapshot", {"--replay", dir.Write("e.json", "")}, kExitSnapshot, "not valid JSON"},
      {"deep snapshot", {"--replay", dir.Write("d.json", std::string(500000, '['))}, kExitSnapshot, "not valid JSON"},
      {"not an object", {"--replay", dir.Write("a.json", "[]")}, kExitSnapshot, "root: expected an object"},
      {"other format", {"--replay", dir.Write("f.json", R"({"format": "x", "version": 1, "adapters": []})")},
       kExitSnapshot, "not a mirelprobe snapshot"},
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
       {"--replay", dir.Write("l.json", head + R"("adapters": [{"index": 0, "description": ")" + std::string(128, 'a') +
                                            R"(", "vendorId": 1, "deviceId": 2}]})")},
       kExitSnapshot, "longer than the 127"},
      {"success as a failure code",
       {"--replay", dir.Write("hr.json", head + R"("adapters": [], "descFailures": [{"index": 0, "hr": 0}]})")},
       kExitSnapshot, "descFailures[0].hr: an HRESULT that reports a failure"},
      {"factory failure with adapters",
       {"--replay", dir.Write("fa.json", head + R"("factoryError": "0x80004005", "adapters": [)"
                                                R"({"index": 0, "description": "a", "vendorId": 1, "deviceId": 2}]})")},
       kExitSnapshot, "factoryError: a machine whose factory failed"},
      {"missing keyword file", {"--replay", good, "--keywords", dir.Path("none.json")}, kExitKeywords, "cannot open"},
      {"huge keyword file", {"--replay", good, "--keywords", dir.Write("big.json", std::string((16u << 20) + 1, ' '))},
       kExitKeywords, "larger than the limit"},
      {"no replay here", {}, kExitUsage, "supports --replay FILE only"},
      {"capture needs Windows", {"--capture", dir.Path("c.json")}, kExitUsage, "--capture needs the Windows build"},
      {"unknown option", {"--replay", good, "--verbose"}, kExitUsage, "unknown option '--verbose'"},
      {"missing value", {"--replay"}, kExitUsage, "option --replay needs a FILE"},
      {"option as value", {"--replay", "--json"}, kExitUsage, "option --replay needs a FILE"},
      {"empty value", {"--replay="}, kExitUsage, "option --replay needs a FILE"},
      {"given twice", {"--replay", good, "--json", "--json"}, kExitUsage, "option --json given twice"},
      {"flag with value", {"--replay", good, "--json=yes"}, kExitUsage, "option --json takes no value"},
      {"positional", {"--replay", good, "extra"}, kExitUsage, "unexpected argument 'extra'"},
      {"capture and replay", {"--replay", good, "--capture", dir.Path("c.json")}, kExitUsage, "cannot be combined"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = RunTool(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "sentinel");
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.err.rfind("mirelprobe: ", 0), 0u) << r.err;
    EXPECT_EQ(Lines(r.err), 1u) << r.err;
  }
}

TEST(MirelprobeReplay, HelpAndVersionWinOverEverythingElse) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--help"}, "Usage: mirelprobe"},
      {{"-h", "--bogus"}, "supports --replay only"},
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
  m.endResult = static_cast<std::int32_t>(0x80004005u);
  m.adapters.push_back({0, u"Ab\"\\\n\u00c4", 0x10DE, 0xFFFFFFFF});
  m.adapters.push_back({3, std::u16string(u"x\xD800y"), 0, 0});  // a lone surrogate has no UTF-8 form
  m.descFailures.push_back({1, static_cast<std::int32_t>(0x887A0001u)});

  const SnapshotRead back = ParseSnapshot(WriteSnapshot(m));
  ASSERT_TRUE(back.ok) << back.error;
  const Machine& b = back.machine;
  EXPECT_EQ(b.factoryInterface, m.factoryInterface);
  EXPECT_TRUE(b.hasEndResult);
  EXPECT_EQ(b.endResult, m.endResult);
  ASSERT_EQ(b.adapters.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(b.adapters[i].index, m.adapters[i].index);
    EXPECT_TRUE(b.adapters[i].description == m.adapters[i].description);
    EXPECT_EQ(b.adapters[i].vendorId, m.adapters[i].vendorId);
    EXPECT_EQ(b.adapters[i].deviceId, m.adapters[i].deviceId);
  }
  ASSERT_EQ(b.descFailures.size(), 1u);
  EXPECT_EQ(b.descFailures[0].index, 1u);
  EXPECT_EQ(b.descFailures[0].result, m.descFailures[0].result);

  Machine failed;
  failed.factoryFailed = true;
  failed.factoryHr = static_cast<std::int32_t>(0x80070005u);
  const SnapshotRead f = ParseSnapshot(WriteSnapshot(failed));
  ASSERT_TRUE(f.ok) << f.error;
  EXPECT_TRUE(f.machine.factoryFailed);
  EXPECT_EQ(f.machine.factoryHr, failed.factoryHr);
  EXPECT_FALSE(f.machine.exception);
}

TEST(MirelprobeReplay, RunningOutOfMemoryIsAnOrderlyFailure) {
  TempDir dir;
  const std::string keywords = dir.Write("k.json", R"(["gtx", "", 1])");
  const std::vector<std::string> args = {"--replay", Snapshot("hybrid-intel-nvidia.json"), "--keywords", keywords, "--json"};
  const RunResult whole = RunTool(args);
  ASSERT_EQ(whole.status, kExitOk);
  const long live = mirel_test::LiveAllocations();
  const std::size_t failures = mirel_test::ForEachAllocationFailure([&](std::size_t n) {
    std::string out, err;
    const int status = mirelprobe::Run(args, out, err);
    if (mirel_test::AllocationFailed()) {
      EXPECT_TRUE(status == kExitInternal || status == kExitOk) << "allocation " << n;
      if (status == kExitInternal) {
        EXPECT_TRUE(out.empty()) << "allocation " << n;
      }
    } else {
      EXPECT_EQ(out, whole.out);
    }
  });
  EXPECT_GT(failures, 0u);
  EXPECT_EQ(mirel_test::LiveAllocations(), live);
}

TEST(MirelprobeBinary, ExitStatusAndStreamsOfTheProgram) {
  TempDir dir;
  const struct {
    const char* name;
    std::string args;
    int status;
    const char* out;
    const char* err;
  } cases[] = {
      {"help", "--help", kExitOk, "Usage: mirelprobe", ""},
      {"replay", "--replay " + Snapshot("g41-express.json"), kExitOk, "unsupported   yes", ""},
      {"missing snapshot", "--replay " + dir.Path("none.json"), kExitSnapshot, "", "cannot open"},
      {"bad usage", "--bogus", kExitUsage, "", "unknown option"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = dir.Path("out"), err = dir.Path("err");
    const std::string cmd = std::string(MIRELPROBE_EXE) + " " + c.args + " >" + out + " 2>" + err;
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), c.status);
    auto read = [](const std::string& p) {
      std::ifstream in(p, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string o = read(out), e = read(err);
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
  LiveRun run;
  bool gotKeywords = false;
  std::string keywords;
};
FakeDll g_fake;

LiveRun FakeLive(const std::string* keywordText) {
  g_fake.gotKeywords = keywordText != nullptr;
  if (keywordText) g_fake.keywords = *keywordText;
  return g_fake.run;
}

Machine MachineOf(const std::string& snapshot) {
  std::ifstream in(Snapshot(snapshot), std::ios::binary);
  const SnapshotRead read = ParseSnapshot(std::string(std::istreambuf_iterator<char>(in), {}));
  EXPECT_TRUE(read.ok) << read.error;
  return read.machine;
}

}  // namespace

TEST(MirelprobeLive, VerdictIsCheckedAgainstTheAssessment) {
  const Verdict honest = Explain(MachineOf("keyword-second-adapter.json"), mirel::UnsupportedVgaList().Snapshot()).verdict;
  struct Case {
    const char* name;
    bool (*tamper)(Verdict&);
    int status;
  };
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
    std::string out = "sentinel", err = "sentinel";
    EXPECT_EQ(RunWith({"--json"}, FakeLive, out, err), c.status);
    const rapidjson::Document doc = JsonReportOf({c.status, out, err});
    EXPECT_STREQ(doc["mode"].GetString(), "dll");
    EXPECT_EQ(doc["agree"].GetBool(), c.status == kExitOk);
    EXPECT_EQ(doc["verdict"]["discrete"].GetBool(), g_fake.run.verdict.discrete);
    EXPECT_EQ(doc["assessment"]["discrete"].GetBool(), honest.discrete);
    EXPECT_FALSE(g_fake.gotKeywords);

    out = err = "sentinel";
    EXPECT_EQ(RunWith({}, FakeLive, out, err), c.status);
    EXPECT_EQ(out.find("DISAGREEMENT") != std::string::npos, c.status != kExitOk) << out;
    if (c.status != kExitOk) {
      EXPECT_NE(err.find("the DLL's verdict and the assessment disagree"), std::string::npos) << err;
    }
  }
}

TEST(MirelprobeLive, KeywordsReachTheDllAndCaptureReplaysToTheSameVerdict) {
  TempDir dir;
  const std::string keywords = dir.Write("k.json", std::string("[\"gtx\"]\0ignored", 15));
  const std::string capture = dir.Path("machine.json");
  g_fake = {};
  g_fake.run.ok = true;
  g_fake.run.machine = MachineOf("hybrid-intel-nvidia.json");
  g_fake.run.verdict = Explain(g_fake.run.machine, {u"gtx"}).verdict;

  std::string out, err;
  ASSERT_EQ(RunWith({"--keywords", keywords, "--capture", capture, "--json"}, FakeLive, out, err), kExitOk) << err;
  EXPECT_TRUE(g_fake.gotKeywords);
  EXPECT_EQ(g_fake.keywords, "[\"gtx\"]");
  const rapidjson::Document live = JsonReportOf({0, out, err});
  EXPECT_TRUE(live["verdict"]["unsupported"].GetBool());

  std::string replayOut, replayErr;
  ASSERT_EQ(RunWith({"--replay", capture, "--keywords", keywords, "--json"}, FakeLive, replayOut, replayErr), kExitOk)
      << replayErr;
  const rapidjson::Document replay = JsonReportOf({0, replayOut, replayErr});
  EXPECT_TRUE(replay["verdict"] == live["verdict"]);
  EXPECT_TRUE(replay["adapters"] == live["adapters"]);
  EXPECT_TRUE(replay["reasons"] == live["reasons"]);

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
    g_fake.run.ok = f.status != kExitDll;
    g_fake.run.error = "cannot load C:\\x\\mirelplayer_wrapper.dll (error 126)";
    out = err = "sentinel";
    EXPECT_EQ(RunWith(f.args, FakeLive, out, err), f.status);
    EXPECT_NE(err.find(f.says), std::string::npos) << err;
    EXPECT_EQ(Lines(err), 1u) << err;
  }
}
