// mirelprobe under Wine: the reports of the real DLL's verdict over the stand-in
// dxgi.dll, compared field by field, keyword files, capture then replay, and the
// program itself with its exit statuses. The checks run in a copy of this
// program in a fresh folder beside copies of the DLLs and the stand-in.
#include <windows.h>

#include <dxgi1_6.h>

#include <rapidjson/document.h>

#include <iterator>
#include <string>
#include <vector>

#include "demangle_cases.h"
#include "diagnostics/text_convert.h"
#include "dxgi_standin.h"
#include "exit_status.h"
#include "hresult_names.h"
#include "msvc_demangle.h"
#include "probe_support.h"
#include "run.h"
#include "schema_check.h"
#include "tool_run.h"
#include "vendor_names.h"
#include "wincheck.h"

namespace {

const char kProgram[] = "mirelprobe_wine_test";
// The literal is unsigned because the value does not fit a positive 32-bit HRESULT; the cast makes
// it negative, so FAILED() is true for it. Hex() turns it back into the "0x80004005" that the
// reports are compared with.
const HRESULT kFail = static_cast<HRESULT>(0x80004005u);

// wchar_t is 16 bits wide on Windows, so the buffer can be read as char16_t. The length goes along
// explicitly instead of being found by a terminator.
std::string Utf8(const std::wstring& w) {
  return mirel::ConvertWideToUtf8(reinterpret_cast<const char16_t*>(w.data()), w.size());
}

// The path ends in a backslash: callers here append a bare file name, as in Folder() +
// "capture.json".
std::string Folder() { return Utf8(probe::ExeDir()); }

using Output = mirel_test::ToolRun;
using mirel_test::RunTool;
using mirel_test::Squeezed;

// Prints the text that lacks the part, so a failed CHECK around it can be understood from the log.
// An empty part is found in any text, so expecting "nothing" needs a comparison with "" instead,
// as RunTheProgram does.
bool Has(const std::string& text, const std::string& part) {
  if (text.find(part) != std::string::npos) return true;
  std::printf("  missing \"%s\" in:\n%s\n", part.c_str(), text.c_str());
  return false;
}

// Counts line feeds, not pieces of text: "a\nb" gives 1 and so does "a\n". A count of 1 on
// standard error therefore means one finished message line.
std::size_t Lines(const std::string& s) {
  std::size_t n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

// Valid against its definition in the schema; says what fails when not.
bool Valid(const char* definition, const std::string& json) {
  const std::string problem = schema_check::Problem(definition, json);
  // Keep gets the document before the result is looked at, so an invalid one is handed over as
  // well. The process id in the label tells the documents of different runs apart.
  schema_check::Keep(definition, json, "wine-" + std::to_string(GetCurrentProcessId()));
  if (problem.empty()) return true;
  std::printf("  not a valid %s (%s):\n%s\n", definition, problem.c_str(), json.c_str());
  return false;
}

// Returns the raw bytes with no line-ending translation. A file that cannot be opened gives the
// same empty string as an empty file, and a read error ends the loop with what was read so far;
// callers notice through the checks they make on the text.
std::string ReadText(const std::wstring& path) {
  std::string bytes;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return bytes;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got) bytes.append(buf, got);
  CloseHandle(h);
  return bytes;
}

// Four digits are a minimum, not a limit: 0x8C becomes "0x008C", while 0x80004005 keeps its eight
// digits. That is why one helper serves both the vendor and device ids and the HRESULTs. The
// longest result is ten characters and the terminator, within the buffer.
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
  // Reaches FailFactory only when factoryFailure is not zero; SetUp ignores it otherwise.
  BOOL leaveFactory;
  const char* keywords;  // null: the built-in list
  bool discrete;
  bool unsupported;
  const char* nameOut;  // null: not written
  const char* discreteRule;
  // Compared as a whole vector, so both the order and the number of rules count. "none" is itself
  // a rule that is reported, not an empty list.
  std::vector<std::string> unsupportedRules;
};

const std::vector<Scenario>& Scenarios() {
  // Some rows pin text rules. Expected names are lower-cased for ASCII letters alone: the leading
  // non-ASCII capital stays as it is. Keywords from a file are not lower-cased, so "G41" finds
  // nothing in "intel(r) g41 express chipset" and the rule is "none". In "GetDesc failing at 0"
  // the undescribed software adapter is passed over: name and verdict come from index 1, and
  // unsupported stays false.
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

// Must run before each live RunTool of a scenario: CheckReleased compares the factory count of a
// single run, and the Reset here starts that count again. FailFactory comes after the Reset so
// that it is not wiped out.
void SetUp(DxgiStandinApi& api, const Scenario& s) {
  api.Reset();
  for (const auto& a : s.adapters) api.AddAdapter(a.description, a.vendor, a.device, a.desc);
  if (s.factoryFailure) api.FailFactory(s.factoryFailure, s.leaveFactory);
}

// Every enumeration of a run leaves nothing behind: the DLL's, the tool's, and
// the tool's pass for the context (which a failed factory spares).
void CheckReleased(DxgiStandinApi& api, const Scenario& s) {
  // Valid for one RunTool since the last SetUp. objectsLive catches a missing Release,
  // overReleases one too many, and callsOnReleased a use after the last Release, so a leak and an
  // extra Release cannot cancel out unseen.
  const DxgiStandinRecord r = api.Record();
  CHECK(r.factoryCalls == (s.factoryFailure ? 2u : 3u));
  CHECK(r.objectsLive == 0);
  CHECK(r.overReleases == 0);
  CHECK(r.callsOnReleased == 0);
}

// No keywords gives no arguments, which leaves the built-in list in force. Otherwise the list goes
// into keywords.json, rewritten for each scenario that has one; the file has to stay in place
// while the scenario's three runs use the returned arguments.
std::vector<std::string> KeywordArgs(const Scenario& s) {
  if (!s.keywords) return {};
  const std::wstring file = probe::ExeDir() + L"keywords.json";
  CHECK(probe::WriteBytes(file, s.keywords));
  return {"--keywords", Utf8(file)};
}

// Takes the first list by value, so appending changes a copy and the caller's keyword arguments
// can be used again for the next run.
std::vector<std::string> With(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// RapidJSON's operator[] asserts that the member exists, so members tested with HasMember are read
// behind it, after &&. The other reads count on the layout that the caller has just checked
// against the schema.
void CheckJsonReport(const Scenario& s, const rapidjson::Document& doc) {
  CHECK_EQ_STR(doc["mode"].GetString(), "dll");
  const auto& machine = doc["machine"];
  CHECK(machine.HasMember("dllFileVersion") && std::string(machine["dllFileVersion"].GetString()) == "1.0.0.0");
  CHECK(machine.HasMember("capturedAt") && machine.HasMember("toolVersion") && machine.HasMember("windows"));
  CHECK_EQ_STR(doc["reasons"]["factory"]["rule"].GetString(), "version-class");
  CHECK(Has(doc["source"].GetString(), "mirelplayer_wrapper.dll"));
  CHECK(doc["agree"].GetBool());
  // "agree" alone would also hold for two equal but wrong answers, so the verdict and the
  // assessment are each compared with the scenario's expected values.
  for (const char* key : {"verdict", "assessment"}) {
    const auto& v = doc[key];
    CHECK(v["discrete"].GetBool() == s.discrete);
    CHECK(v["unsupported"].GetBool() == s.unsupported);
    if (s.nameOut) {
      CHECK(v["name"].IsString() && std::string(v["name"].GetString()) == s.nameOut);
    } else {
      // A name that was not written must be a JSON null; an empty string fails here.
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
    // The lists must be empty even where the scenario has an adapter: "factory failure" sets up a
    // GTX 1650 that is never enumerated. The function then returns, since the checks below
    // describe an enumeration that did take place.
    CHECK(doc["adapters"].Empty() && doc["descFailures"].Empty());
    return;
  }
  CHECK(doc["factoryError"].IsNull());
  // This is DXGI_ERROR_NOT_FOUND, the code an enumeration gives past its last adapter. It shows
  // that the list ended normally and was not cut short by another error.
  CHECK_EQ_STR(doc["endResult"].GetString(), "0x887A0002");
  // Two cursors walk the report's two lists while i walks the scenario. With "GetDesc failing at
  // 0", i = 0 is matched with descFailures[0] and i = 1 with adapters[0], whose "index" must still
  // be 1. The size checks before each access leave the loop instead of reading past a list that is
  // too short.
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
    // What the stand-in reports beside the description.
    CHECK(r.HasMember("dedicatedVideoMemory") && r["dedicatedVideoMemory"].GetUint64() == 256u << 20);
    CHECK(r.HasMember("dedicatedSystemMemory") && r["dedicatedSystemMemory"].GetUint64() == 0);
    CHECK(r.HasMember("sharedSystemMemory") && r["sharedSystemMemory"].GetUint64() == 512u << 20);
    // The LUID and the driver version follow the adapter's enumeration index, not its place in the
    // report's list. For index 1 the low part is 0x1001 and the driver 31.0.101.4501, even when
    // adapter 0 could not be described.
    CHECK(r.HasMember("luid") && r["luid"]["lowPart"].GetUint() == 0x1000u + i && r["luid"]["highPart"].GetInt() == 0);
    CHECK(r.HasMember("driverVersion") &&
          std::string(r["driverVersion"].GetString()) == "31.0.101." + std::to_string(4500 + i));
  }
  // The loop proves that the expected entries are present; these two counts prove that the report
  // has no entries beyond them.
  CHECK(described == doc["adapters"].Size());
  CHECK(failed == doc["descFailures"].Size());
}

// The human report says what the JSON report says.
void CheckHumanReport(const Scenario& s, const rapidjson::Document& doc, const std::string& wrapped,
                      const std::string& err) {
  // The report is wrapped to a width, so a sentence may be broken anywhere. The text and the
  // expected parts both go through Squeezed to be compared in the same form; the raw text is kept
  // for the width check at the end.
  const std::string out = Squeezed(wrapped);
  // Hides the file's Has inside this function, so that no check can forget to squeeze the expected
  // part. The file's own function is reached as ::Has, since a plain Has here would name the
  // lambda.
  auto Has = [&](const std::string& text, const std::string& part) { return ::Has(text, Squeezed(part)); };
  CHECK(Has(out, std::string("  discrete      ") + (s.discrete ? "yes" : "no") + "\n"));
  CHECK(Has(out, std::string("  unsupported   ") + (s.unsupported ? "yes" : "no") + "\n"));
  CHECK(Has(out, "  name          " + (s.nameOut ? "\"" + std::string(s.nameOut) + "\"" : "(not written)") + "\n"));
  CHECK(Has(out, std::string("  discrete: ") + doc["reasons"]["discrete"]["text"].GetString() + "\n"));
  for (const auto& r : doc["reasons"]["unsupported"].GetArray()) CHECK(Has(out, std::string(r["text"].GetString()) + "\n"));
  CHECK(Has(out, std::string("  name: ") + doc["reasons"]["name"]["text"].GetString() + "\n"));
  for (const auto& a : doc["adapters"].GetArray()) {
    std::uint32_t id = 0;
    // The JSON report gives the id as text, and %X accepts its "0x" prefix: "0x10DE" becomes
    // 0x10DE again for the lookup. A vendor without a known name gives null, and then the line
    // carries the bare number.
    std::sscanf(a["vendorId"].GetString(), "0x%X", &id);
    const char* vendor = mirelprobe::VendorName(id);
    CHECK(Has(out, "  #" + std::to_string(a["index"].GetUint()) + "  \"" + a["description"].GetString() + "\"  vendor " +
                       a["vendorId"].GetString() + (vendor ? std::string(" ") + vendor : "") + "  device " +
                       a["deviceId"].GetString()));
  }
  // The keyword list's warnings go to standard error, the machine's notes into the report.
  for (const auto& n : doc["notes"].GetArray()) {
    const std::string code = n["code"].GetString();
    // rfind with position 0 is a prefix test. Notes about the keyword list itself belong on
    // standard error. The two excluded codes share the prefix but are expected in the report, so
    // they fall through to the last branch with the other notes.
    if (code.rfind("keyword-", 0) == 0 && code != "keyword-marks-first" && code != "keyword-other-adapter") {
      CHECK(Has(Squeezed(err), std::string("mirelprobe: warning: ") + n["text"].GetString() + "\n"));
    } else if (code == "discrete-not-first" || code == "discrete-ignored") {
      CHECK(Has(out, std::string("  note: ") + n["text"].GetString() + "\n"));  // right under the answers
    } else {
      CHECK(Has(out, std::string("  - ") + n["text"].GetString() + "\n"));
    }
  }
  for (const auto& a : doc["adapters"].GetArray()) {
    char luid[64];
    std::snprintf(luid, sizeof luid, "LUID 0x00000000:0x%08X, driver 31.0.101.%u\n", 0x1000u + a["index"].GetUint(),
                  4500u + a["index"].GetUint());
    CHECK(Has(out, luid));
  }
  CHECK(Has(out, " (FileVersion 1.0.0.0):\n"));
  CHECK(out.find("assessment code") == std::string::npos);  // said once, in --help
  // Splits the raw text by hand so that a last line without a line feed is measured too. The line
  // feed itself is not counted against the 80 columns.
  for (std::size_t start = 0, end; start < wrapped.size(); start = end + 1) {
    end = wrapped.find('\n', start);
    if (end == std::string::npos) end = wrapped.size();
    CHECK(end - start <= 80);  // these reports are ASCII: bytes are columns
  }
}

// Runs each scenario three times: as JSON with a capture, as the human report, and as a replay of
// that capture. The JSON of the first run is the reference for the other two, so if it does not
// parse, the rest of the scenario is skipped.
void RunScenarios(DxgiStandinApi& api) {
  const std::string capture = Folder() + "capture.json";
  for (const auto& s : Scenarios()) {
    probe::ScopedCase scope(s.name);
    const std::vector<std::string> keywords = KeywordArgs(s);

    SetUp(api, s);
    // The scenarios share one capture path, so from the second one on the file already exists;
    // --force allows it to be replaced.
    const Output json = RunTool(With({"--json", "--force", "--capture", capture}, keywords));
    CHECK(json.status == mirelprobe::kExitOk);
    CHECK(Has(json.err, "mirelprobe: wrote a snapshot of "));
    // The message about the snapshot has to be alone on standard error, also for the scenarios
    // that pass a keyword file.
    CHECK(Lines(json.err) == 1);
    CheckReleased(api, s);
    CHECK(Valid("report", json.out));
    CHECK(Valid("snapshot", ReadText(probe::ExeDir() + L"capture.json")));
    rapidjson::Document doc;
    doc.Parse(json.out.c_str());
    if (!CHECK(!doc.HasParseError() && doc.IsObject())) {
      std::printf("%s\n%s\n", json.out.c_str(), json.err.c_str());
      continue;
    }
    CheckJsonReport(s, doc);
    CHECK(doc.HasMember("capture") && doc["capture"]["written"].GetBool());

    // Set up afresh to restart the counts: without it the record would add up two runs and the
    // factory count expected by CheckReleased would not match.
    SetUp(api, s);
    const Output human = RunTool(With({"--width", "80"}, keywords));
    CHECK(human.status == mirelprobe::kExitOk);
    CheckReleased(api, s);
    CheckHumanReport(s, doc, human.out, human.err);

    // The snapshot of this machine replays to the same verdict and reasons, no DLL involved.
    api.Reset();
    const Output replay = RunTool(With({"--replay", capture, "--json"}, keywords));
    CHECK(replay.status == mirelprobe::kExitOk);
    CHECK(api.Record().factoryCalls == 0);
    CHECK(Valid("report", replay.out));
    rapidjson::Document again;
    again.Parse(replay.out.c_str());
    if (!CHECK(!again.HasParseError() && again.IsObject())) continue;
    // RapidJSON compares values in depth: members of an object may come in another order, elements
    // of an array may not. These parts have to match in full, while the rest of a replayed report,
    // such as its mode, is free to differ.
    CHECK(again["verdict"] == doc["verdict"]);
    CHECK(again["reasons"] == doc["reasons"]);
    CHECK(again["adapters"] == doc["adapters"]);
    CHECK(again["descFailures"] == doc["descFailures"]);
  }
  {
    // A driver that fills all 128 units of the name leaves no terminator: the DLL
    // takes the whole field, and the capture of such a machine replays.
    probe::ScopedCase scope("a description that fills its field");
    api.Reset();
    api.AddAdapter(L"NVIDIA GeForce GTX 1650", 0x10DE, 0x1F82, S_OK);
    api.Misbehave(DXGI_STANDIN_FULL_DESC, 0, 0);
    const Output json = RunTool({"--json", "--force", "--capture", capture});
    CHECK(json.status == mirelprobe::kExitOk);
    CHECK(Valid("snapshot", ReadText(probe::ExeDir() + L"capture.json")));
    rapidjson::Document doc;
    doc.Parse(json.out.c_str());
    if (CHECK(!doc.HasParseError() && doc.HasMember("adapters") && doc["adapters"].Size() == 1)) {
      // GetStringLength counts UTF-8 bytes. 128 UTF-16 units give 128 bytes only when they are all
      // ASCII, so a filling with other characters would change this number.
      CHECK(doc["adapters"][0]["description"].GetStringLength() == 128);
      CHECK(doc["agree"].GetBool());
      api.Reset();
      const Output replay = RunTool({"--replay", capture, "--json"});
      CHECK(replay.status == mirelprobe::kExitOk);
      rapidjson::Document again;
      again.Parse(replay.out.c_str());
      if (CHECK(!again.HasParseError() && again.IsObject() && again.HasMember("verdict"))) {
        CHECK(again["verdict"] == doc["verdict"]);
        CHECK(again["adapters"] == doc["adapters"]);
      }
    }
  }
}

// Per-customer folders of snapshots, each named m.json, replayed against an
// expect file: the verdicts kept, a keyword list that flips them and says why, a
// machine added later; then a customer's report replayed as it was recorded.
void RunBatchReplay(DxgiStandinApi& api) {
  const std::wstring folder = probe::ExeDir() + L"batch\\";
  // The empty name comes first because CreateDirectoryW makes the last folder of a path and not
  // its parents: "batch" has to exist before a, b and c can be made in it.
  for (const wchar_t* sub : {L"", L"a", L"b", L"c"}) CreateDirectoryW((folder + sub).c_str(), nullptr);
  api.Reset();
  api.AddAdapter(L"Intel(R) UHD Graphics 630", 0x8086, 0x3E92, S_OK);
  CHECK(RunTool({"--capture", Utf8(folder + L"a\\m.json"), "--summary"}).status == mirelprobe::kExitOk);
  api.Reset();
  api.AddAdapter(L"NVIDIA GeForce GTX 1650", 0x10DE, 0x1F82, S_OK);
  CHECK(RunTool({"--capture", Utf8(folder + L"b\\m.json"), "--summary"}).status == mirelprobe::kExitOk);
  const std::string expect = Utf8(probe::ExeDir() + L"list.expect.json");
  const Output wrote = RunTool({"--replay", Utf8(folder), "--write-expect", expect});
  CHECK(wrote.status == mirelprobe::kExitOk);
  // Takes the first paragraph with its final line feed and expects one line for each of the two
  // machines. If there is no blank line, npos + 1 wraps to 0, the paragraph is empty and the check
  // fails.
  CHECK(Lines(wrote.out.substr(0, wrote.out.find("\n\n") + 1)) == 2);
  CHECK(Has(wrote.out, "  without a second opinion: fewer than two adapters 2\n"));
  CHECK(Has(wrote.out, "a/m.json: discrete no,  unsupported no,  rule none\n"));
  // The expect file in lines: a header with the list, a line per verdict, the end line.
  const std::string kept = ReadText(probe::ExeDir() + L"list.expect.json");
  std::size_t lines = 0;
  // Each piece up to a line feed is validated by itself. A final line feed does not add an empty
  // piece, because the loop stops once at reaches the size; a last line without one is still
  // taken. Two machines give four lines: the header, two verdicts and the end line.
  for (std::size_t at = 0; at < kept.size(); ++lines) {
    const std::size_t end = kept.find('\n', at);
    CHECK(Valid("expectLine", kept.substr(at, end - at)));
    at = end == std::string::npos ? kept.size() : end + 1;
  }
  CHECK(lines == 4);
  CHECK(RunTool({"--replay", Utf8(folder), "--expect", expect}).status == mirelprobe::kExitOk);
  // "hd" is found inside "uhd" in machine a's name, and "gtx" marks machine b as it does in the
  // "keyword file" scenario. Both were recorded with the built-in list as not unsupported, so the
  // same snapshots now differ from the expect file. The text check further down looks at a's
  // group.
  CHECK(probe::WriteBytes(probe::ExeDir() + L"hd.json", "[\"hd\", \"gtx\"]"));
  const std::string hd = Folder() + "hd.json";
  const Output changed = RunTool({"--replay", Utf8(folder), "--expect", expect, "--keywords", hd, "--json"});
  CHECK(changed.status == mirelprobe::kExitExpectDiffers);
  // A differing batch still writes its complete, valid report; the difference shows in the exit
  // status.
  CHECK(Valid("batch", changed.out));
  CHECK(Has(changed.out, "\"unsupported yes, expected no\""));
  const Output text = RunTool({"--replay", Utf8(folder), "--expect", expect, "--keywords", hd});
  CHECK(Has(text.out, "  1 machine: unsupported yes, expected no; before: rule none; now: keyword \"hd\" in "
                      "\"Intel(R) UHD Graphics 630\", inside the word \"uhd\"\n      a/m.json\n"));

  // A machine added afterwards is new, not a flip.
  api.Reset();
  api.AddAdapter(L"AMD Radeon RX 6600", 0x1002, 0x73FF, S_OK);
  CHECK(RunTool({"--capture", Utf8(folder + L"c\\m.json"), "--summary"}).status == mirelprobe::kExitOk);
  const Output added = RunTool({"--replay", Utf8(folder), "--expect", expect});
  // Run without --keywords, so a and b are judged by the built-in list again and match. The status
  // stays kExitOk although c has no line in the expect file.
  CHECK(added.status == mirelprobe::kExitOk);
  CHECK(Has(added.out, "New machines, not in " + expect + " (1 machine, 1 group):\n  1 machine: discrete yes"));
  CHECK(Has(added.out, "\n      c/m.json\n"));

  // The report of a run with ["nvidia"] replays to its recorded "unsupported yes".
  CHECK(probe::WriteBytes(probe::ExeDir() + L"nvidia.json", "[\"nvidia\"]"));
  api.Reset();
  api.AddAdapter(L"NVIDIA GeForce GTX 1650", 0x10DE, 0x1F82, S_OK);
  const Output live = RunTool({"--keywords", Folder() + "nvidia.json", "--json"});
  CHECK(live.status == mirelprobe::kExitOk);
  CHECK(probe::WriteBytes(probe::ExeDir() + L"customer.json", live.out));
  // No --keywords is given here. With the built-in list this adapter is not unsupported, as the
  // first scenario shows, so "unsupported yes" proves that the replay took the list from the
  // recorded report. The check below compares the beginning of the line and leaves its remainder
  // open.
  const Output replay = RunTool({"--replay", Folder() + "customer.json", "--summary"});
  CHECK(replay.status == mirelprobe::kExitOk);
  CHECK(replay.out.rfind("discrete yes, unsupported yes, name \"nvidia geforce gtx 1650\"", 0) == 0);
  probe::RemoveTree(folder);
}

void RunUnusableKeywords(DxgiStandinApi& api) {
  // The texts are std::string with explicit lengths where they contain NUL bytes, since a plain
  // literal would end at the first one: the UTF-16 case is two bytes of mark and two units of two
  // bytes, six in all. The parser's position can be counted in ["x",]: the closing bracket is the
  // sixth character, so column 6 and offset 5.
  const struct {
    const char* name;
    std::string text;
    const char* says;
  } cases[] = {
      {"parse error", R"(["x",])", "not valid JSON: Invalid value. (at line 1, column 6, offset 5)"},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF[\"x\"]", "the file starts with a UTF-8 byte-order mark"},
      {"UTF-16", std::string("\xFF\xFE[\0]\0", 6), "the file is UTF-16 little-endian"},
      {"object", R"({"k": ["x"]})", "root is not an array (it is an object)"},
      {"number", "5", "root is not an array (it is a number)"},
      {"empty array", "[]", "empty array"},
      {"NUL first", std::string("\0[\"x\"]", 6),
       "not valid JSON: The document is empty. (at line 1, column 1, offset 0) (the DLL reads"},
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
    // An unusable list is refused before any factory is made, so no verdict of the built-in list
    // can be mistaken for one of the user's list.
    CHECK(api.Record().factoryCalls == 0);
  }
}

std::vector<UINT> Indexes(const rapidjson::Value& order) {
  std::vector<UINT> out;
  // An entry that was not matched to an enumerated adapter may have no number as its index. It
  // becomes 999, which no expected order contains, so the comparison fails plainly and GetUint is
  // not called on a value of another type.
  for (const auto& a : order["adapters"].GetArray()) out.push_back(a["index"].IsUint() ? a["index"].GetUint() : 999u);
  return out;
}

// The system's GPU preference as the stand-in scripts it: both orders recorded by
// LUID and index, the second opinion, a factory without IDXGIFactory6, and an
// order that never ends.
void RunPreference(DxgiStandinApi& api) {
  const wchar_t* apu = L"AMD Radeon(TM) Graphics";
  const wchar_t* nvidia = L"NVIDIA GeForce RTX 3060 Laptop GPU";
  // Scripts the whole machine from nothing, so a run starts with fresh counts and none of the
  // changes of an earlier case. The arrays list adapter indexes in the order of preference: high
  // performance starts with adapter 1, minimum power with adapter 0.
  auto hybrid = [&] {
    api.Reset();
    api.AddAdapter(apu, 0x1002, 0x1638, S_OK);
    api.AddAdapter(nvidia, 0x10DE, 0x2520, S_OK);
    api.AddAdapter(L"Microsoft Basic Render Driver", 0x1414, 0x8C, S_OK);
    const UINT highPerformance[] = {1, 0, 2};
    const UINT minimumPower[] = {0, 1, 2};
    api.GpuPreference(DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE, highPerformance, 3);
    api.GpuPreference(DXGI_GPU_PREFERENCE_MINIMUM_POWER, minimumPower, 3);
  };
  {
    probe::ScopedCase scope("hybrid whose high-performance choice is the second adapter");
    hybrid();
    const std::string capture = Folder() + "hybrid.json";
    const Output o = RunTool({"--json", "--force", "--capture", capture});
    CHECK(o.status == mirelprobe::kExitOk);
    CHECK(Valid("report", o.out));
    const DxgiStandinRecord r = api.Record();
    // Three factories as in a plain run: asking for the preference orders must not create a
    // fourth.
    CHECK(r.factoryCalls == 3 && r.objectsLive == 0 && r.overReleases == 0 && r.callsOnReleased == 0);
    CHECK(r.preferenceCalls == 8);  // three adapters and the end, for each order
    rapidjson::Document doc;
    doc.Parse(o.out.c_str());
    if (CHECK(!doc.HasParseError() && doc.HasMember("gpuPreference"))) {
      const auto& p = doc["gpuPreference"];
      CHECK(p["available"].GetBool());
      CHECK((Indexes(p["highPerformance"]) == std::vector<UINT>{1, 0, 2}));
      CHECK((Indexes(p["minimumPower"]) == std::vector<UINT>{0, 1, 2}));
      CHECK(p["highPerformance"]["adapters"][0]["luid"]["lowPart"].GetUint() == 0x1001);
      CHECK_EQ_STR(p["highPerformance"]["endResult"].GetString(), "0x887A0002");
      CHECK_EQ_STR(doc["secondOpinion"]["outcome"].GetString(), "discrete-not-preferred");
      bool noted = false;
      for (const auto& n : doc["notes"].GetArray()) {
        const std::string text = n["text"].GetString();
        // The first operand keeps a match found earlier in the loop. The code is compared before
        // the names, so Has prints its complaint just for the note that should contain both
        // descriptions.
        noted = noted || (std::string(n["code"].GetString()) == "discrete-not-preferred" &&
                          Has(text, Utf8(apu)) && Has(text, Utf8(nvidia)));
      }
      CHECK(noted);
    }
    hybrid();
    const Output human = RunTool({});
    CHECK(Has(Squeezed(human.out), Squeezed("the first adapter, adapter 0 \"" + Utf8(apu) +
                                            "\", is discrete by keywords, but the system's high-performance choice "
                                            "is another: adapter 1 \"" + Utf8(nvidia) + "\"")));
    hybrid();
    const Output page = RunTool({"--html", Folder() + "hybrid.html", "--force"});
    CHECK(page.status == mirelprobe::kExitOk);
    const std::string html = ReadText(probe::ExeDir() + L"hybrid.html");
    CHECK(Has(html, "<td>" + Utf8(apu) + "</td>") && Has(html, "<td>" + Utf8(nvidia) + "</td>"));
    // The apostrophe is expected in its escaped form, as the page writes text into HTML.
    CHECK(Has(html, "<th>second opinion</th><td class=\"disagree\">discrete by keywords, not the system&#39;s choice"));
    CHECK(Has(html, " (FileVersion 1.0.0.0)</p>"));
    hybrid();
    CHECK(Has(RunTool({"--summary"}).out, ", system disagrees (discrete by keywords, high-performance choice adapter 1)\n"));
    // Replays the capture of this case's first run. Both preference orders must be in the snapshot
    // for the second opinion to come out the same.
    const Output replay = RunTool({"--replay", capture, "--json"});
    rapidjson::Document again;
    again.Parse(replay.out.c_str());
    CHECK(!again.HasParseError() && again.HasMember("secondOpinion") && again["secondOpinion"] == doc["secondOpinion"]);
  }
  {
    probe::ScopedCase scope("factory without IDXGIFactory6");
    hybrid();
    api.Misbehave(DXGI_STANDIN_NO_FACTORY6, 0, 0);
    const Output o = RunTool({"--json"});
    CHECK(o.status == mirelprobe::kExitOk);
    CHECK(Valid("report", o.out));
    CHECK(api.Record().preferenceCalls == 0 && api.Record().objectsLive == 0);
    rapidjson::Document doc;
    doc.Parse(o.out.c_str());
    if (CHECK(!doc.HasParseError() && doc.HasMember("gpuPreference"))) {
      CHECK(!doc["gpuPreference"]["available"].GetBool());
      // This is E_NOINTERFACE, the answer of QueryInterface for an interface that the object does
      // not have.
      CHECK_EQ_STR(doc["gpuPreference"]["queryResult"].GetString(), "0x80004002");
      CHECK_EQ_STR(doc["secondOpinion"]["outcome"].GetString(), "no-interface");
    }
  }
  {
    probe::ScopedCase scope("an order that never ends");
    hybrid();
    // The parentheses matter: this is a thousand entries of adapter 1, where braces would give the
    // two entries 1000 and 1. It replaces the high-performance order alone; the minimum-power
    // order keeps its three adapters.
    const std::vector<UINT> endless(1000, 1);
    api.GpuPreference(DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE, endless.data(), static_cast<UINT>(endless.size()));
    const Output o = RunTool({"--json"});
    CHECK(o.status == mirelprobe::kExitOk);
    CHECK(Valid("report", o.out));
    CHECK(api.Record().objectsLive == 0);
    rapidjson::Document doc;
    doc.Parse(o.out.c_str());
    if (CHECK(!doc.HasParseError() && doc.HasMember("gpuPreference"))) {
      // The tool stops after 256 entries of an order. The last call still succeeded, so the end
      // result is S_OK, printed as "0x0000", and not the not-found code of an order that ended.
      CHECK(doc["gpuPreference"]["highPerformance"]["adapters"].Size() == 256);
      CHECK_EQ_STR(doc["gpuPreference"]["highPerformance"]["endResult"].GetString(), "0x0000");
      CHECK(doc["gpuPreference"]["minimumPower"]["adapters"].Size() == 3);
    }
  }
}

// The program itself: exit status, stdout and stderr, run as a host's user runs it.
Output RunProgram(const std::wstring& exe, const std::wstring& args) {
  // The program runs with its own folder as the current directory, so relative names in the
  // arguments, such as keep.json, mean files beside that copy of it.
  const std::wstring dir = exe.substr(0, exe.find_last_of(L'\\') + 1);
  const winfiles::Captured run = winfiles::RunCaptured(exe, args, dir, probe::ExeDir());
  CHECK(run.started);
  CHECK(run.finished);
  Output o;
  // A program that could not be started gives -1, so that the caller's comparison with an expected
  // status fails as well.
  o.status = run.started ? static_cast<int>(run.exit_code) : -1;
  o.out = run.out;
  o.err = run.err;
  return o;
}

void RunTheProgram() {
  const std::wstring here = probe::ExeDir();
  const std::wstring exe = here + L"mirelprobe.exe";
  // The folder this copy runs in lies two levels below the one that holds the built
  // mirelprobe.exe.
  const std::wstring bin = here + L"..\\..\\";
  CHECK(CopyFileW((bin + L"mirelprobe.exe").c_str(), exe.c_str(), FALSE));
  const std::wstring lonely = here + L"nodll\\";
  CreateDirectoryW(lonely.c_str(), nullptr);
  CHECK(CopyFileW(exe.c_str(), (lonely + L"mirelprobe.exe").c_str(), FALSE));
  CHECK(CopyFileW((here + L"dxgi.dll").c_str(), (lonely + L"dxgi.dll").c_str(), FALSE));
  // The wrapper without the SDK it imports.
  const std::wstring nosdk = here + L"nosdk\\";
  CreateDirectoryW(nosdk.c_str(), nullptr);
  CHECK(CopyFileW(exe.c_str(), (nosdk + L"mirelprobe.exe").c_str(), FALSE));
  CHECK(CopyFileW((here + L"mirelplayer_wrapper.dll").c_str(), (nosdk + L"mirelplayer_wrapper.dll").c_str(), FALSE));
  // Used as a keyword list and, in the same command, as the target of a forced capture. Its bytes
  // are compared after the loop to show that the refusal came before any write.
  CHECK(probe::WriteBytes(here + L"keep.json", "[\"zzz\"]"));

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
      {"missing keyword file", exe, L"--keywords none.json", mirelprobe::kExitKeywordFile, "", "cannot open"},
      {"missing snapshot", exe, L"--replay none.json", mirelprobe::kExitSnapshot, "", "cannot open"},
      {"missing DLL", lonely + L"mirelprobe.exe", L"", mirelprobe::kExitDll, "",
       "\\nodll\\mirelplayer_wrapper.dll: there is no such file (error 126"},
      {"missing SDK", nosdk + L"mirelprobe.exe", L"", mirelprobe::kExitDll, "",
       "mirelplayer_wrapper.dll: it needs MirelPlayer.dll, found neither beside it nor on the search path"},
      {"keyword file is a folder", exe, L"--keywords nodll", mirelprobe::kExitKeywordFile, "", "nodll: is a folder, not a file"},
      {"snapshot written over the keyword file", exe, L"--keywords keep.json --capture keep.json --force",
       mirelprobe::kExitCapture, "Keyword list (from keep.json, passed to UpdateUnsupportVGA, 1 entry)", "never replaced"},
      {"summary", exe, L"--summary", mirelprobe::kExitOk,
       "discrete no, unsupported yes, name (not written), no second opinion (fewer than two adapters)\n", ""},
      {"snapshot written over the DLL", exe, L"--capture mirelplayer_wrapper.dll", mirelprobe::kExitCapture,
       "Keyword list (built-in", "mirelplayer_wrapper.dll: is a file this run reads; it is never replaced"},
      {"snapshot written over the DLL, forced", exe, L"--capture mirelplayer_wrapper.dll --force",
       mirelprobe::kExitCapture, "Keyword list (built-in", "never replaced, not even with --force"},
      {"snapshot refused under --json", exe, L"--json --capture mirelplayer_wrapper.dll", mirelprobe::kExitCapture,
       "\"kind\": \"output-file\"", "never replaced"},
      // Options in any order: --json before or after --check-sdk and its FILE.
      {"check-sdk, --json first", exe, L"--json --check-sdk", mirelprobe::kExitOk, "\"mode\": \"check-sdk\"", ""},
      {"check-sdk, --json last", exe, L"--check-sdk MirelPlayer.dll --json", mirelprobe::kExitOk,
       "\"mode\": \"check-sdk\"", ""},
  };
  for (const auto& c : cases) {
    probe::ScopedCase scope(c.name);
    const Output o = RunProgram(c.exe, c.args);
    CHECK(o.status == c.status);
    // An empty expectation means that the stream must be empty. Has would accept any text for it,
    // so that case needs the comparison in the other branch.
    if (*c.out) {
      CHECK(Has(o.out, c.out));
    } else {
      CHECK_EQ_STR(o.out, "");
    }
    if (*c.err) {
      CHECK(Has(o.err, std::string("mirelprobe: ")));
      CHECK(Has(o.err, c.err));
      // A failing run explains itself in a single line that begins with the program's name; usage
      // text or a second message would break this.
      CHECK(Lines(o.err) == 1);
    } else {
      CHECK_EQ_STR(o.err, "");
    }
    CHECK(o.out.find('\r') == std::string::npos);
    // The case's name decides whether its output is validated, so a new case whose name begins
    // with "check-sdk" has to produce the JSON form.
    if (std::string(c.name).rfind("check-sdk", 0) == 0) CHECK(Valid("checkSdk", o.out));
  }
  CHECK_EQ_STR(ReadText(here + L"keep.json"), "[\"zzz\"]");
  // Removed only after the loop, because one case passes the nodll folder as its keyword file and
  // needs it to exist.
  probe::RemoveTree(lonely);
  probe::RemoveTree(nosdk);
}

// The names the tool gives are the platform headers' own.
// --check-sdk shows exports through dbghelp's UnDecorateSymbolName: the kinds a
// player SDK exports read as MSVC's own tools print them; other names give nothing.
void RunDemangler() {
  std::vector<mirel_test::DemangleCase> cases(std::begin(mirel_test::kSdkDemangleCases),
                                              std::end(mirel_test::kSdkDemangleCases));
  // A name without decoration, such as CreatePlayer, has to give an empty string and not the name
  // itself, so that callers can tell the two apart.
  cases.insert(cases.end(), {
      {"?setUrl@QRTUrlSource@vantic_player@@QAEXPBD@Z",
       "public: void __thiscall vantic_player::QRTUrlSource::setUrl(char const *)"},
      {"CreatePlayer", ""},
  });
  for (const auto& c : cases) {
    probe::ScopedCase scope(c.name);
    CHECK_EQ_STR(mirelprobe::DemangleMsvc(c.name), c.readable);
  }
}

void RunHresultNames() {
// The # operator takes the argument as it is spelled, before macro expansion, while the first use
// expands to the value. MIREL_NAMED(E_FAIL) thus pairs the header's number with the text "E_FAIL",
// and the two cannot drift apart.
#define MIREL_NAMED(code) {code, #code}
  const struct {
    HRESULT code;
    const char* name;
  } names[] = {
      MIREL_NAMED(E_FAIL),
      MIREL_NAMED(E_OUTOFMEMORY),
      MIREL_NAMED(E_INVALIDARG),
      MIREL_NAMED(E_NOINTERFACE),
      MIREL_NAMED(E_NOTIMPL),
      MIREL_NAMED(E_POINTER),
      MIREL_NAMED(E_ACCESSDENIED),
      MIREL_NAMED(E_UNEXPECTED),
      MIREL_NAMED(DXGI_ERROR_INVALID_CALL),
      MIREL_NAMED(DXGI_ERROR_NOT_FOUND),
      MIREL_NAMED(DXGI_ERROR_MORE_DATA),
      MIREL_NAMED(DXGI_ERROR_UNSUPPORTED),
      MIREL_NAMED(DXGI_ERROR_DEVICE_REMOVED),
      MIREL_NAMED(DXGI_ERROR_DEVICE_HUNG),
      MIREL_NAMED(DXGI_ERROR_DEVICE_RESET),
      MIREL_NAMED(DXGI_ERROR_WAS_STILL_DRAWING),
      MIREL_NAMED(DXGI_ERROR_DRIVER_INTERNAL_ERROR),
      MIREL_NAMED(DXGI_ERROR_NOT_CURRENTLY_AVAILABLE),
      MIREL_NAMED(DXGI_ERROR_ACCESS_LOST),
      MIREL_NAMED(DXGI_ERROR_ACCESS_DENIED),
      MIREL_NAMED(DXGI_ERROR_SDK_COMPONENT_MISSING),
      MIREL_NAMED(DXGI_STATUS_OCCLUDED),
      MIREL_NAMED(DXGI_STATUS_MODE_CHANGED),
  };
#undef MIREL_NAMED
  for (const auto& n : names) {
    probe::ScopedCase scope(n.name);
    const char* got = mirelprobe::HresultName(static_cast<std::int32_t>(n.code));
    // The null test comes first because constructing a std::string from a null pointer is
    // undefined; a code without a name then shows as a failed check.
    CHECK(got && std::string(got) == n.name);
  }
}

// Over Wine's own DXGI the context comes from a real implementation: every
// described adapter has its memory sizes and LUID, and a driver version or the
// code CheckInterfaceSupport refused it with.
int WineDxgi() {
  // The adapters here depend on the machine that runs the test, so the checks ask for the presence
  // of members and for their consistency, not for particular names or numbers.
  const Output o = RunTool({"--json"});
  CHECK(o.status == mirelprobe::kExitOk);
  CHECK(Valid("report", o.out));
  rapidjson::Document doc;
  doc.Parse(o.out.c_str());
  if (!CHECK(!doc.HasParseError() && doc.IsObject())) return wincheck::Finish(kProgram);
  CHECK(doc["agree"].GetBool());
  CHECK(doc["machine"].HasMember("windows"));
  CHECK(doc["machine"].HasMember("dllFileVersion"));
  CHECK_EQ_STR(doc["reasons"]["factory"]["rule"].GetString(), "version-class");
  // Windows 10 without a manifest that says so reports itself as 6.2: still IDXGIFactory2.
  CHECK(doc["factoryInterface"].IsString() && std::string(doc["factoryInterface"].GetString()) == "IDXGIFactory2");
  CHECK(Has(doc["reasons"]["factory"]["text"].GetString(), "IDXGIFactory2: Windows "));
  CHECK(Has(doc["reasons"]["factory"]["text"].GetString(), ", not below Win8 (5)"));
  CHECK(!doc["adapters"].Empty());
  for (const auto& a : doc["adapters"].GetArray()) {
    CHECK(a.HasMember("dedicatedVideoMemory") && a.HasMember("sharedSystemMemory") && a.HasMember("luid"));
    CHECK(a.HasMember("driverVersion") || a.HasMember("driverVersionError"));
  }
  // Wine's DXGI answers for IDXGIFactory6: both orders, each adapter matched by its LUID.
  if (CHECK(doc.HasMember("gpuPreference") && doc["gpuPreference"]["available"].GetBool())) {
    for (const char* order : {"highPerformance", "minimumPower"}) {
      const auto& adapters = doc["gpuPreference"][order]["adapters"];
      CHECK(!adapters.Empty());
      for (const auto& a : adapters.GetArray()) {
        // An entry of an order counts when an enumerated adapter has both the same index and the
        // same LUID low part. Requiring both catches an index that was filled in for the wrong
        // adapter; an entry without a numeric index matches nothing and fails.
        bool enumerated = false;
        for (const auto& e : doc["adapters"].GetArray()) {
          enumerated = enumerated || (a["index"].IsUint() && e["index"].GetUint() == a["index"].GetUint() &&
                                      e["luid"]["lowPart"] == a["luid"]["lowPart"]);
        }
        CHECK(enumerated);
      }
    }
  }
  const Output human = RunTool({});
  CHECK(human.status == mirelprobe::kExitOk);
  CHECK(Has(human.out, "      LUID 0x"));
  CHECK(Has(human.out, "\nSystem GPU preference (IDXGIFactory6):\n  high performance: #0 \""));
  CHECK(Has(human.out, "\nMachine: Windows "));
  std::printf("%s", human.out.c_str());
  return wincheck::Finish(kProgram);
}

int Child(const std::string& mode) {
  if (mode == "wine-dxgi") return WineDxgi();
  DxgiStandinApi api;
  // GetModuleHandleW loads nothing: it finds the dxgi.dll already in this process, the same one
  // whose calls the tool's runs are counted by. Another dxgi.dll beside the program ends the test
  // here, before its results could mislead.
  if (!CHECK(api.Load(GetModuleHandleW(L"dxgi.dll")))) {
    std::printf("dxgi.dll here is not the stand-in\n");
    return wincheck::Finish(kProgram);
  }
  RunScenarios(api);
  RunUnusableKeywords(api);
  RunBatchReplay(api);
  RunPreference(api);
  RunTheProgram();
  RunHresultNames();
  RunDemangler();
  return wincheck::Finish(kProgram);
}

}  // namespace

int main(int argc, char** argv) {
  // The parent's two branches start this program again in a fresh folder, and the copy arrives
  // here with its mode in argv[2]. The failures of the copy come back as its exit status, which
  // the parent expects to be 0. Any mode other than "wine-dxgi" runs the full set.
  if (argc > 1 && std::string(argv[1]) == "--child") return Child(argc > 2 ? argv[2] : "");
  if (argc > 1 && std::string(argv[1]) == "wine-dxgi") {
    probe::RunOptions options;
    options.withStandin = false;
    CHECK(probe::RunInFreshFolder(L"mirelprobe-wine-dxgi", L"wine-dxgi", options) == 0);
    return wincheck::Finish(kProgram);
  }
  CHECK(probe::RunInFreshFolder(L"mirelprobe", L"all") == 0);
  return wincheck::Finish(kProgram);
}
