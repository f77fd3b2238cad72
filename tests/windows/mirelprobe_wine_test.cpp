// mirelprobe under Wine: the reports of the real DLL's verdict over the stand-in
// dxgi.dll, compared field by field, keyword files, capture then replay, and the
// program itself with its exit statuses. The checks run in a copy of this
// program in a fresh folder beside copies of the DLLs and the stand-in.
#include <windows.h>

#include <rapidjson/document.h>

#include <string>
#include <vector>

#include "diagnostics/text_convert.h"
#include "dxgi_standin.h"
#include "exit_status.h"
#include "probe_support.h"
#include "run.h"
#include "wincheck.h"

namespace {

const char kProgram[] = "mirelprobe_wine_test";
const HRESULT kFail = static_cast<HRESULT>(0x80004005u);

std::string Utf8(const std::wstring& w) {
  return mirel::ConvertWideToUtf8(reinterpret_cast<const char16_t*>(w.data()), w.size());
}

std::string Folder() { return Utf8(probe::ExeDir()); }

struct Output {
  int status = -1;
  std::string out;
  std::string err;
};

Output RunTool(const std::vector<std::string>& args) {
  Output o;
  o.out = o.err = "sentinel";
  o.status = mirelprobe::Run(args, o.out, o.err);
  return o;
}

bool Has(const std::string& text, const std::string& part) {
  if (text.find(part) != std::string::npos) return true;
  std::printf("  missing \"%s\" in:\n%s\n", part.c_str(), text.c_str());
  return false;
}

std::size_t Lines(const std::string& s) {
  std::size_t n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

std::string Hex(UINT v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%04X", v);
  return buf;
}

struct Adapter {
  const wchar_t* description;
  UINT vendor;
  UINT device;
  HRESULT desc;  // what GetDesc returns
};

struct Scenario {
  const char* name;
  std::vector<Adapter> adapters;
  HRESULT factoryFailure;  // 0: the factory is made
  BOOL leaveFactory;
  const char* keywords;  // null: the built-in list
  bool discrete;
  bool unsupported;
  const char* nameOut;  // null: not written
  const char* discreteRule;
  std::vector<std::string> unsupportedRules;
};

const std::vector<Scenario>& Scenarios() {
  static const std::vector<Scenario> scenarios = {
      {"discrete first adapter",
       {{L"NVIDIA GeForce GTX 1650", 0x10DE, 0x1F82, S_OK}, {L"Intel(R) UHD Graphics 630", 0x8086, 0x3E92, S_OK}},
       0, FALSE, nullptr, true, false, "nvidia geforce gtx 1650", "keyword", {"none"}},
      {"software adapter", {{L"Microsoft Basic Render Driver", 0x1414, 0x8C, S_OK}}, 0, FALSE, nullptr, false, true,
       "microsoft basic render driver", "no-keyword", {"software-adapter", "microsoft-prefix"}},
      {"keyword matching the second adapter",
       {{L"NVIDIA GeForce RTX 3060", 0x10DE, 0x2503, S_OK}, {L"AMD Radeon R5 Graphics", 0x1002, 0x9874, S_OK}}, 0,
       FALSE, nullptr, true, true, "nvidia geforce rtx 3060", "keyword", {"keyword"}},
      {"no adapter", {}, 0, FALSE, nullptr, false, true, nullptr, "no-adapter", {"no-adapter"}},
      {"factory failure", {{L"NVIDIA GeForce GTX 1650", 0x10DE, 0x1F82, S_OK}}, kFail, FALSE, nullptr, false, false,
       nullptr, "factory-error", {"factory-error"}},
      {"factory failure leaving a factory", {}, kFail, TRUE, nullptr, false, false, nullptr, "factory-error",
       {"factory-error"}},
      {"GetDesc failing at 0",
       {{L"Microsoft Basic Render Driver", 0x1414, 0x8C, kFail}, {L"AMD Radeon(TM) Graphics", 0x1002, 0x1638, S_OK}},
       0, FALSE, nullptr, true, false, "amd radeon(tm) graphics", "keyword", {"none"}},
      {"non-ASCII capitals", {{L"\u00C4MD RADEON", 0x1002, 0x1234, S_OK}}, 0, FALSE, nullptr, true, false,
       "\xC3\x84md radeon", "keyword", {"none"}},
      {"keyword file", {{L"NVIDIA GeForce GTX 1650", 0x10DE, 0x1F82, S_OK}}, 0, FALSE, R"(["q35", "gtx"])", true, true,
       "nvidia geforce gtx 1650", "keyword", {"keyword"}},
      {"keyword file with capitals", {{L"Intel(R) G41 Express Chipset", 0x8086, 0x2E32, S_OK}}, 0, FALSE,
       R"(["G41", "EXPRESS"])", false, false, "intel(r) g41 express chipset", "no-keyword", {"none"}},
  };
  return scenarios;
}

void SetUp(DxgiStandinApi& api, const Scenario& s) {
  api.Reset();
  for (const auto& a : s.adapters) api.AddAdapter(a.description, a.vendor, a.device, a.desc);
  if (s.factoryFailure) api.FailFactory(s.factoryFailure, s.leaveFactory);
}

// Both enumerations of a run, the DLL's and the tool's, leave nothing behind.
void CheckReleased(DxgiStandinApi& api) {
  const DxgiStandinRecord r = api.Record();
  CHECK(r.factoryCalls == 2);
  CHECK(r.objectsLive == 0);
  CHECK(r.overReleases == 0);
  CHECK(r.callsOnReleased == 0);
}

std::vector<std::string> KeywordArgs(const Scenario& s) {
  if (!s.keywords) return {};
  const std::wstring file = probe::ExeDir() + L"keywords.json";
  CHECK(probe::WriteBytes(file, s.keywords));
  return {"--keywords", Utf8(file)};
}

std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void CheckJsonReport(const Scenario& s, const rapidjson::Document& doc) {
  CHECK_EQ_STR(doc["mode"].GetString(), "dll");
  CHECK(Has(doc["source"].GetString(), "mirelplayer_wrapper.dll"));
  CHECK(doc["agree"].GetBool());
  for (const char* key : {"verdict", "assessment"}) {
    const auto& v = doc[key];
    CHECK(v["discrete"].GetBool() == s.discrete);
    CHECK(v["unsupported"].GetBool() == s.unsupported);
    if (s.nameOut) {
      CHECK(v["name"].IsString() && std::string(v["name"].GetString()) == s.nameOut);
    } else {
      CHECK(v["name"].IsNull());
    }
  }
  CHECK_EQ_STR(doc["reasons"]["discrete"]["rule"].GetString(), s.discreteRule);
  std::vector<std::string> rules;
  for (const auto& r : doc["reasons"]["unsupported"].GetArray()) rules.push_back(r["rule"].GetString());
  CHECK(rules == s.unsupportedRules);

  // Every adapter the stand-in holds, as it described it or as its GetDesc failure.
  if (s.factoryFailure) {
    CHECK_EQ_STR(doc["factoryError"].GetString(), Hex(static_cast<UINT>(s.factoryFailure)));
    CHECK(doc["adapters"].Empty() && doc["descFailures"].Empty());
    return;
  }
  CHECK(doc["factoryError"].IsNull());
  CHECK_EQ_STR(doc["endResult"].GetString(), "0x887A0002");
  std::size_t described = 0, failed = 0;
  for (UINT i = 0; i < s.adapters.size(); ++i) {
    const Adapter& a = s.adapters[i];
    if (FAILED(a.desc)) {
      if (!CHECK(failed < doc["descFailures"].Size())) break;
      const auto& f = doc["descFailures"][static_cast<rapidjson::SizeType>(failed++)];
      CHECK(f["index"].GetUint() == i);
      CHECK_EQ_STR(f["hr"].GetString(), Hex(static_cast<UINT>(a.desc)));
      continue;
    }
    if (!CHECK(described < doc["adapters"].Size())) break;
    const auto& r = doc["adapters"][static_cast<rapidjson::SizeType>(described++)];
    CHECK(r["index"].GetUint() == i);
    CHECK_EQ_STR(r["description"].GetString(), Utf8(a.description));
    CHECK_EQ_STR(r["vendorId"].GetString(), Hex(a.vendor));
    CHECK_EQ_STR(r["deviceId"].GetString(), Hex(a.device));
    CHECK(r["software"].GetBool() == (a.vendor == 0x1414 && a.device == 0x8C));
  }
  CHECK(described == doc["adapters"].Size());
  CHECK(failed == doc["descFailures"].Size());
}

// The human report says what the JSON report says.
void CheckHumanReport(const Scenario& s, const rapidjson::Document& doc, const std::string& out) {
  CHECK(Has(out, std::string("  discrete      ") + (s.discrete ? "yes" : "no") + "\n"));
  CHECK(Has(out, std::string("  unsupported   ") + (s.unsupported ? "yes" : "no") + "\n"));
  CHECK(Has(out, "  name          " + (s.nameOut ? "\"" + std::string(s.nameOut) + "\"" : "(not written)") + "\n"));
  CHECK(Has(out, std::string("  discrete: ") + doc["reasons"]["discrete"]["text"].GetString() + "\n"));
  for (const auto& r : doc["reasons"]["unsupported"].GetArray()) CHECK(Has(out, std::string(r["text"].GetString()) + "\n"));
  CHECK(Has(out, std::string("  name: ") + doc["reasons"]["name"]["text"].GetString() + "\n"));
  for (const auto& a : doc["adapters"].GetArray()) {
    CHECK(Has(out, "  #" + std::to_string(a["index"].GetUint()) + "  \"" + a["description"].GetString() + "\"  vendor " +
                       a["vendorId"].GetString() + "  device " + a["deviceId"].GetString()));
  }
  for (const auto& n : doc["notes"].GetArray()) CHECK(Has(out, std::string("  - ") + n.GetString() + "\n"));
  CHECK(Has(out, "and it reaches the same verdict"));
}

void RunScenarios(DxgiStandinApi& api) {
  const std::string capture = Folder() + "capture.json";
  for (const auto& s : Scenarios()) {
    probe::ScopedCase scope(s.name);
    const std::vector<std::string> keywords = KeywordArgs(s);

    SetUp(api, s);
    const Output json = RunTool(With({"--json", "--capture", capture}, keywords));
    CHECK(json.status == mirelprobe::kExitOk);
    CHECK_EQ_STR(json.err, "sentinel");
    CheckReleased(api);
    rapidjson::Document doc;
    doc.Parse(json.out.c_str());
    if (!CHECK(!doc.HasParseError() && doc.IsObject())) {
      std::printf("%s\n%s\n", json.out.c_str(), json.err.c_str());
      continue;
    }
    CheckJsonReport(s, doc);

    SetUp(api, s);
    const Output human = RunTool(keywords);
    CHECK(human.status == mirelprobe::kExitOk);
    CheckReleased(api);
    CheckHumanReport(s, doc, human.out);

    // The snapshot of this machine replays to the same verdict and reasons, no DLL involved.
    api.Reset();
    const Output replay = RunTool(With({"--replay", capture, "--json"}, keywords));
    CHECK(replay.status == mirelprobe::kExitOk);
    CHECK(api.Record().factoryCalls == 0);
    rapidjson::Document again;
    again.Parse(replay.out.c_str());
    if (!CHECK(!again.HasParseError() && again.IsObject())) continue;
    CHECK(again["verdict"] == doc["verdict"]);
    CHECK(again["reasons"] == doc["reasons"]);
    CHECK(again["adapters"] == doc["adapters"]);
    CHECK(again["descFailures"] == doc["descFailures"]);
  }
}

void RunUnusableKeywords(DxgiStandinApi& api) {
  const struct {
    const char* name;
    std::string text;
    const char* says;
  } cases[] = {
      {"parse error", R"(["x",])", "not valid JSON: Invalid value. (at offset 5)"},
      {"object", R"({"k": ["x"]})", "root is not an array (it is an object)"},
      {"number", "5", "root is not an array (it is a number)"},
      {"empty array", "[]", "empty array"},
      {"NUL first", std::string("\0[\"x\"]", 6), "not valid JSON: The document is empty. (at offset 0) (the DLL reads"},
  };
  const std::wstring file = probe::ExeDir() + L"bad.json";
  for (const auto& c : cases) {
    probe::ScopedCase scope(c.name);
    CHECK(probe::WriteBytes(file, c.text));
    api.Reset();
    const Output o = RunTool({"--keywords", Utf8(file)});
    CHECK(o.status == mirelprobe::kExitKeywords);
    CHECK_EQ_STR(o.out, "sentinel");
    CHECK(Has(o.err, std::string("UpdateUnsupportVGA would ignore this text: ") + c.says));
    CHECK(Lines(o.err) == 1);
    CHECK(api.Record().factoryCalls == 0);
  }
}

// The program itself: exit status, stdout and stderr, run as a host's user runs it.
Output RunProgram(const std::wstring& exe, const std::wstring& args) {
  const std::wstring dir = exe.substr(0, exe.find_last_of(L'\\') + 1);
  const winfiles::Captured run = winfiles::RunCaptured(exe, args, dir, probe::ExeDir());
  CHECK(run.started);
  CHECK(run.finished);
  Output o;
  o.status = run.started ? static_cast<int>(run.exit_code) : -1;
  o.out = run.out;
  o.err = run.err;
  return o;
}

void RunTheProgram() {
  const std::wstring here = probe::ExeDir();
  const std::wstring exe = here + L"mirelprobe.exe";
  const std::wstring bin = here + L"..\\..\\";
  CHECK(CopyFileW((bin + L"mirelprobe.exe").c_str(), exe.c_str(), FALSE));
  const std::wstring lonely = here + L"nodll\\";
  CreateDirectoryW(lonely.c_str(), nullptr);
  CHECK(CopyFileW(exe.c_str(), (lonely + L"mirelprobe.exe").c_str(), FALSE));
  CHECK(CopyFileW((here + L"dxgi.dll").c_str(), (lonely + L"dxgi.dll").c_str(), FALSE));

  const struct {
    const char* name;
    std::wstring exe;
    std::wstring args;
    int status;
    const char* out;  // "" for nothing
    const char* err;
  } cases[] = {
      // The stand-in in a fresh process has no adapters.
      {"report", exe, L"", mirelprobe::kExitOk, "  name: not written: there is no adapter\n", ""},
      {"json report", exe, L"--json", mirelprobe::kExitOk, "\"mode\": \"dll\"", ""},
      {"help", exe, L"--help", mirelprobe::kExitOk, "Usage: mirelprobe", ""},
      {"bad usage", exe, L"--replay", mirelprobe::kExitUsage, "", "option --replay needs a FILE"},
      {"missing keyword file", exe, L"--keywords none.json", mirelprobe::kExitKeywords, "", "cannot open"},
      {"missing snapshot", exe, L"--replay none.json", mirelprobe::kExitSnapshot, "", "cannot open"},
      {"missing DLL", lonely + L"mirelprobe.exe", L"", mirelprobe::kExitDll, "", "\\nodll\\mirelplayer_wrapper.dll ("},
  };
  for (const auto& c : cases) {
    probe::ScopedCase scope(c.name);
    const Output o = RunProgram(c.exe, c.args);
    CHECK(o.status == c.status);
    if (*c.out) {
      CHECK(Has(o.out, c.out));
    } else {
      CHECK_EQ_STR(o.out, "");
    }
    if (*c.err) {
      CHECK(Has(o.err, std::string("mirelprobe: ")));
      CHECK(Has(o.err, c.err));
      CHECK(Lines(o.err) == 1);
    } else {
      CHECK_EQ_STR(o.err, "");
    }
    CHECK(o.out.find('\r') == std::string::npos);
  }
  probe::RemoveTree(lonely);
}

int Child() {
  DxgiStandinApi api;
  if (!CHECK(api.Load(GetModuleHandleW(L"dxgi.dll")))) {
    std::printf("dxgi.dll here is not the stand-in\n");
    return wincheck::Finish(kProgram);
  }
  RunScenarios(api);
  RunUnusableKeywords(api);
  RunTheProgram();
  return wincheck::Finish(kProgram);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--child") return Child();
  CHECK(probe::RunInFreshFolder(L"mirelprobe", L"all") == 0);
  return wincheck::Finish(kProgram);
}
