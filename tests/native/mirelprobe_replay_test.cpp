// mirelprobe's replay of the evidence a customer can send: a debug.log call by
// call, and files saved in the encodings Windows tools write.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "core_interface.h"
#include "debug_log.h"
#include "diagnostics/log.h"
#include "diagnostics/log_facility.h"
#include "exit_status.h"
#include "tool_run.h"
#include "tool_test.h"

using namespace mirelprobe;
using mirel_test::RunTool;
using mirel_test::TempDir;

namespace {

rapidjson::Document Validated(const char* definition, const std::string& json) {
  return mirel_test::Validated(definition, json, "replay");
}

// Lines as the DLL's own log facility writes them, collected in memory.
std::string g_written;

// The callbacks are filled in by position, so their order must follow the members of LogPlatform.
// They capture nothing and meet in the global g_written: the handle is its address, the check for
// an unfinished last line reads its end, and the write callback appends to it.
const mirel::LogPlatform kCapture = {
    [](std::int64_t* out) {
      *out = 1704445387;
      return true;
    },
    [](std::int64_t, std::tm* out) {
      // Clearing first leaves tm_mon at 0, which is January; tm_year counts from 1900, so 124 is
      // 2024. With the fields below this gives 2024/01/05 09:03:07, and because the number passed
      // in is ignored, the machine's time zone cannot change the logged lines.
      std::memset(out, 0, sizeof *out);
      out->tm_year = 124;
      out->tm_mday = 5;
      out->tm_hour = 9;
      out->tm_min = 3;
      out->tm_sec = 7;
      return true;
    },
    [](char16_t* buffer, std::uint32_t) -> std::uint32_t {
      std::memcpy(buffer, u"C:\\app.exe", 11 * sizeof(char16_t));
      return 10;
    },
    [](char16_t*, std::uint32_t) -> std::uint32_t { return 0; },
    [](const char16_t*) -> mirel::LogHandle { return &g_written; },
    [](const char16_t*) { return !g_written.empty() && g_written.back() != '\n'; },
    [](mirel::LogHandle, const char* bytes, std::size_t count) {
      g_written.append(bytes, count);
      return count;
    },
    [](const char*, std::size_t) {},
};

// Log statements at the probe's sites into g_written, one at a time.
struct Logged {
  mirel::LogFacility log{kCapture};
  // The buffer is global, so a new Logged starts from an empty log, and two of them alive at once
  // would write into the same text.
  Logged() { g_written.clear(); }
  std::ostream& At(const mirel::ProbeLogSite& site) {
    // Needed before the assignment below: make_unique builds the new LogLine first and only then
    // would the old one be destroyed, so two statements would be open together.
    line_.reset();  // the statement before ends here
    line_ = std::make_unique<mirel::LogLine>(log, mirel::kProbeLogFile, site.line, site.severity);
    return line_->stream() << site.text;
  }
  std::string Text() {
    line_.reset();
    return g_written;
  }
  // Declared after log so that it is destroyed first, while the facility it was built with still
  // exists.
  std::unique_ptr<mirel::LogLine> line_;
};

std::string L(const mirel::ProbeLogSite& site, const std::string& rest = "") {
  // Builds a line by hand in the form [time:SEVERITY:file(line)] text, without the facility, so
  // the reader is tested against the format itself. File, line, severity and text come from the
  // site; the time is the one kCapture reports. The rest follows the site's text with nothing
  // between.
  return std::string("[2024/01/05 09:03:07:") + mirel::SeverityName(site.severity) + ":" + mirel::kProbeLogFile + "(" +
         std::to_string(site.line) + ")] " + site.text + rest + "\n";
}
std::string Start() { return L(mirel::kProbeStartSite); }
std::string Name(const std::string& name) { return L(mirel::kAdapterNameSite, name); }
std::string Unterminated(std::string line) {
  // The line must not be empty; it is a copy, so the caller's string keeps its line end. Without
  // that end the log looks as if it was copied while the line was being written.
  line.pop_back();
  return line;
}
// It has the facility's prefix but names another source file, so the reader has to count it in
// otherLines and not join it to the name before it.
const std::string kOther = "[2024/01/05 09:03:07:INFO:host_main.cpp(42)] player ready\n";

// A call of the --json replay in one line: where it starts, what the log shows
// of it, and its verdict.
std::string CallText(const rapidjson::Value& c) {
  // RapidJSON asserts when a member is missing, so every key read here has to be present in each
  // call of the report. Going through one string lets a row state a call in full, and a failure
  // prints both texts.
  std::string s = "line " + std::to_string(c["line"].GetUint64());
  if (c["startMissing"].GetBool()) s += " start-missing";
  if (c["cutAtEnd"].GetBool()) s += " cut";
  s += " [";
  for (const auto& a : c["adapters"].GetArray()) {
    s += std::to_string(a["index"].GetUint()) + ":" + a["description"].GetString() + ";";
  }
  // Failures come after the adapters whatever their place in the enumeration, so index 0 failing
  // before adapter 1 reads "[1:AMD Radeon RX 580;0:GetDesc-failed;]". The printed indexes, not the
  // order, tell what came first.
  for (const auto& f : c["descFailures"].GetArray()) s += std::to_string(f["index"].GetUint()) + ":GetDesc-failed;";
  s += "]";
  if (!c["factoryError"].IsNull()) s += " factory-failed";
  if (c["exception"].GetBool()) s += " exception";
  const auto& v = c["verdict"];
  s += std::string(" -> discrete ") + (v["discrete"].GetBool() ? "yes" : "no") + ", unsupported " +
       (v["unsupported"].GetBool() ? "yes" : "no") + ", name " + (v["name"].IsNull() ? "-" : v["name"].GetString());
  return s;
}

std::string Utf16(const std::string& utf8, bool bigEndian) {
  const std::u16string units = mirel::ConvertUtf8ToWide(utf8.data(), utf8.size());
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t u : units) {
    // Splitting each unit into bytes by hand makes the result independent of the machine's byte
    // order. For A, 0x0041, little-endian writes 41 00 and big-endian 00 41; the braces build a
    // string of exactly two chars, so the zero byte is kept.
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

TEST(DebugLogReplay, EachLoggedCallReplaysWithItsVerdictAndPlace) {
  const std::string hybrid = Start() + Name("Intel(R) UHD Graphics 630") + Name("NVIDIA GeForce RTX 3060");
  struct Case {
    const char* name;
    std::string log;
    std::vector<std::string> calls;
    std::size_t otherLines = 0;
  };
  // The rows keep four endings apart. A factory failure gives unsupported no and no name, an empty
  // enumeration unsupported yes and no name, an exception unsupported yes and "<unknown>" even
  // though an adapter was read, and a completed call takes its verdict from the first adapter
  // read. In the CR LF row "Proxy\r" and "NVIDIA GeForce" are two lines of the file but one name
  // at index 0, so the next adapter is 1.
  const Case cases[] = {
      {"several adapters: only the first decides", hybrid,
       {"line 1 [0:Intel(R) UHD Graphics 630;1:NVIDIA GeForce RTX 3060;] -> discrete no, unsupported no, name "
        "intel(r) uhd graphics 630"}},
      {"a description failure uses up its index", Start() + L(mirel::kDescErrorSite, "-2147467259") + Name("AMD Radeon RX 580"),
       {"line 1 [1:AMD Radeon RX 580;0:GetDesc-failed;] -> discrete yes, unsupported no, name amd radeon rx 580"}},
      {"a factory failure ends the call", Start() + L(mirel::kFactoryErrorSite, "-2147467259"),
       {"line 1 [] factory-failed -> discrete no, unsupported no, name -"}},
      {"an exception ends the call", Start() + Name("NVIDIA GeForce GTX 1650") + L(mirel::kEnumerationErrorSite),
       {"line 1 [0:NVIDIA GeForce GTX 1650;] exception -> discrete no, unsupported yes, name <unknown>"}},
      {"no adapter at all", Start(), {"line 1 [] -> discrete no, unsupported yes, name -"}},
      {"a description broken by CR LF is one name", Start() + Name("Proxy\r") + "NVIDIA GeForce\n" + Name("Intel G41"),
       {"line 1 [0:Proxy\r\nNVIDIA GeForce;1:Intel G41;] -> discrete yes, unsupported yes, name proxy\r\nnvidia geforce"}},
      {"lines of other sources between a call's lines are skipped",
       Start() + kOther + Name("Intel(R) HD Graphics") + kOther + Name("NVIDIA GeForce"),
       {"line 1 [0:Intel(R) HD Graphics;1:NVIDIA GeForce;] -> discrete no, unsupported no, name intel(r) hd graphics"},
       2},
      {"a log cut inside a call's last line", hybrid + Start() + Unterminated(Name("Intel(R) G4")),
       {"line 1 [0:Intel(R) UHD Graphics 630;1:NVIDIA GeForce RTX 3060;] -> discrete no, unsupported no, name "
        "intel(r) uhd graphics 630",
        "line 4 cut [0:Intel(R) G4;] -> discrete no, unsupported no, name intel(r) g4"}},
      {"a log that begins inside a call", Name("Microsoft Basic Render Driver") + hybrid,
       {"line 1 start-missing [0:Microsoft Basic Render Driver;] -> discrete no, unsupported yes, name microsoft basic "
        "render driver",
        "line 2 [0:Intel(R) UHD Graphics 630;1:NVIDIA GeForce RTX 3060;] -> discrete no, unsupported no, name "
        "intel(r) uhd graphics 630"}},
      {"two runs of the host appended", kOther + hybrid + kOther + Start() + Name("AMD Radeon(TM) Graphics"),
       {"line 2 [0:Intel(R) UHD Graphics 630;1:NVIDIA GeForce RTX 3060;] -> discrete no, unsupported no, name "
        "intel(r) uhd graphics 630",
        "line 6 [0:AMD Radeon(TM) Graphics;] -> discrete yes, unsupported no, name amd radeon(tm) graphics"},
       2},
      {"a log saved as UTF-16", Utf16(hybrid + Start() + Name("AMD Radeon(TM) Graphics"), false),
       {"line 1 [0:Intel(R) UHD Graphics 630;1:NVIDIA GeForce RTX 3060;] -> discrete no, unsupported no, name "
        "intel(r) uhd graphics 630",
        "line 4 [0:AMD Radeon(TM) Graphics;] -> discrete yes, unsupported no, name amd radeon(tm) graphics"}},
  };
  TempDir dir("log_cases");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = RunTool({"--replay", dir.Write("debug.log", c.log), "--json"});
    ASSERT_EQ(r.status, kExitOk) << r.err;
    const rapidjson::Document doc = Validated("log", r.out);
    ASSERT_EQ(doc["calls"].Size(), c.calls.size());
    for (std::size_t i = 0; i < c.calls.size(); ++i) {
      EXPECT_EQ(CallText(doc["calls"][static_cast<rapidjson::SizeType>(i)]), c.calls[i]);
    }
    EXPECT_EQ(doc["otherLines"].GetUint64(), c.otherLines);
  }
}

// The reader follows the lines the DLL's own facility writes, names with CR LF
// and text outside ASCII included.
TEST(DebugLogReplay, ReadsWhatTheLogFacilityWrites) {
  Logged logged;
  logged.At(mirel::kProbeStartSite);
  // Result codes are logged as signed decimal numbers: 0x887A0001 becomes -2005270527 through the
  // int32_t cast. The failure takes index 0, so the name logged next is expected at index 1.
  logged.At(mirel::kDescErrorSite) << static_cast<long>(static_cast<std::int32_t>(0x887A0001u));
  // The CR LF inside the name splits its record over two lines of the log; the second has no
  // prefix and is the one continuation line expected below. The accented letters check the way
  // from UTF-16 to the log's UTF-8 and back.
  logged.At(mirel::kAdapterNameSite) << mirel::WideText(u"Contr\u00f4leur\r\nvid\u00e9o");
  logged.At(mirel::kProbeStartSite);
  logged.At(mirel::kFactoryErrorSite) << static_cast<long>(static_cast<std::int32_t>(0x80004005u));
  logged.At(mirel::kProbeStartSite);
  logged.At(mirel::kAdapterNameSite) << mirel::WideText(u"NVIDIA GeForce");
  logged.At(mirel::kEnumerationErrorSite);
  const DebugLogRead log = ReadDebugLog(logged.Text());
  ASSERT_EQ(log.calls.size(), 3u);
  EXPECT_EQ(log.otherLines, 0u);
  EXPECT_EQ(log.continuationLines, 1u);

  const mirel::EnumerationReport& first = log.calls[0].machine.enumeration;
  EXPECT_EQ(log.calls[0].loggedAt, "2024/01/05 09:03:07");
  EXPECT_EQ(first.outcome, mirel::EnumerationOutcome::Completed);
  ASSERT_EQ(first.descFailures.size(), 1u);
  EXPECT_EQ(first.descFailures[0].index, 0u);
  EXPECT_EQ(first.descFailures[0].result, static_cast<std::int32_t>(0x887A0001u));
  ASSERT_EQ(first.records.size(), 1u);
  EXPECT_EQ(first.records[0].index, 1u);
  EXPECT_EQ(first.records[0].description.view(), std::u16string_view(u"Contr\u00f4leur\r\nvid\u00e9o"));

  EXPECT_EQ(log.calls[1].machine.enumeration.outcome, mirel::EnumerationOutcome::FactoryFailed);
  EXPECT_EQ(log.calls[1].machine.enumeration.factoryResult, static_cast<std::int32_t>(0x80004005u));
  EXPECT_EQ(log.calls[1].line, 5u);
  EXPECT_EQ(log.calls[2].machine.enumeration.outcome, mirel::EnumerationOutcome::Interrupted);
  EXPECT_EQ(log.calls[2].machine.enumeration.records.size(), 1u);
}

// Lines that only look like the DLL's are another writer's: no name is glued to
// them, and a prefix-less line that would make a name longer than DXGI's is not
// a continuation.
TEST(DebugLogReplay, TellsContinuationsFromOtherWriters) {
  struct Case {
    const char* name;
    std::string log;
    std::vector<std::string> names;  // of the one call
    std::size_t otherLines;
  };
  // With the field's 128 units as the limit, 120 letters, a line feed and 7 digits make exactly
  // 128 and are joined; with 8 digits they would make 129, so that line is counted as another
  // writer's and the name stays at 120.
  const std::string longer(120, 'x');
  // A line counts as the DLL's only if file, line number and severity all match the site, which
  // the first three rows break one at a time. A refused line adds to otherLines and neither adds
  // an adapter nor opens a second call.
  const Case cases[] = {
      {"another file's line with the same text", Start() + Name("Intel") +
                                                      "[2024/01/05 09:03:07:INFO:other.cpp(189)] EnumAdapters name:AMD\n",
       {"Intel"}, 1},
      {"the right file at another line", Start() + "[2024/01/05 09:03:07:INFO:mirelplayer_wrapper.cpp(190)] EnumAdapters name:AMD\n",
       {}, 1},
      {"the right site at another severity",
       Start() + "[2024/01/05 09:03:07:ERROR:mirelplayer_wrapper.cpp(189)] EnumAdapters name:AMD\n", {}, 1},
      {"a start line with more after it", Start() + Name("Intel") + L(mirel::kProbeStartSite, " again"), {"Intel"}, 1},
      {"a line without a prefix before any name", Start() + "plain text\n" + Name("Intel"), {"Intel"}, 1},
      {"a continuation that would pass the field's 128 units", Start() + Name(longer) + "01234567\n", {longer}, 1},
      {"a continuation that fills the field", Start() + Name(longer) + "0123456\n", {longer + "\n0123456"}, 0},
      {"an HRESULT that is no number", Start() + L(mirel::kDescErrorSite, "E_FAIL") + Name("Intel"), {"Intel"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DebugLogRead log = ReadDebugLog(c.log);
    ASSERT_EQ(log.calls.size(), 1u);
    std::vector<std::string> names;
    for (const auto& r : log.calls[0].machine.enumeration.records) names.push_back(mirel::ConvertWideToUtf8(r.description.view()));
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(log.otherLines, c.otherLines);
  }
}

TEST(DebugLogReplay, ContentDecidesWhatTheFileIs) {
  // One line with the facility's prefix is enough, even from another source file and even after a
  // torn first line. Whether the log holds a call is a separate question, answered only when it is
  // replayed, with kExitSnapshot.
  EXPECT_TRUE(LooksLikeDebugLog(kOther));
  EXPECT_TRUE(LooksLikeDebugLog("torn line\n" + Start()));
  EXPECT_FALSE(LooksLikeDebugLog("{\"format\": \"mirelprobe-snapshot\"}"));
  EXPECT_FALSE(LooksLikeDebugLog("not a log\n"));

  TempDir dir("log_content");
  // A log without a call of the DLL says so, as a file that is no snapshot does.
  const auto none = RunTool({"--replay", dir.Write("host.log", kOther + kOther)});
  EXPECT_EQ(none.status, kExitSnapshot);
  EXPECT_NE(none.err.find("without a GetDiscreteGraphicsInfo call"), std::string::npos) << none.err;
}

// Text, --summary and a page carry each call's place and what the log cannot tell.
TEST(DebugLogReplay, EveryFormNamesTheCallsAndTheLimits) {
  TempDir dir("log_forms");
  const std::string log = dir.Write("debug.log", Start() + Name("Intel(R) UHD Graphics") + Name("NVIDIA GeForce") +
                                                     Start() + Unterminated(Name("Intel(R) G4")));
  // Width 0 turns wrapping off, so a phrase searched for cannot be split over two lines.
  const auto text = RunTool({"--replay", log, "--width", "0"});
  ASSERT_EQ(text.status, kExitOk) << text.err;
  for (const char* part : {"Replay of the debug.log debug.log", "2 calls", "Call 1 (line 1, logged 2024/01/05 09:03:07)",
                           "Call 2 (line 4, logged 2024/01/05 09:03:07), cut: the log stops inside it",
                           "the keyword list the host set with UpdateUnsupportVGA", "vendor and device ids",
                           "the Windows version", "#1  \"NVIDIA GeForce\""}) {
    EXPECT_NE(text.out.find(part), std::string::npos) << part << "\n" << text.out;
  }
  const auto summary = RunTool({"--replay", log, "--summary"});
  EXPECT_EQ(summary.out,
            "call 1 (line 1, logged 2024/01/05 09:03:07): discrete no, unsupported no, name \"intel(r) uhd graphics\"\n"
            "call 2 (line 4, logged 2024/01/05 09:03:07), cut: the log stops inside it: discrete no, unsupported no, "
            "name \"intel(r) g4\"\n");
  const auto page = RunTool({"--replay", log, "--html", dir.Path("log.html")});
  ASSERT_EQ(page.status, kExitOk) << page.err;
  const std::string html = mirel_test::ReadAll(dir.Path("log.html"));
  EXPECT_NE(html.find("<h1>Replay of a debug.log</h1>"), std::string::npos);
  EXPECT_NE(html.find("cut: the log stops inside it"), std::string::npos);
  EXPECT_NE(html.find("NVIDIA GeForce"), std::string::npos);
  // --keywords replaces the built-in list for every call.
  const auto other = RunTool({"--replay", log, "--summary", "--keywords", dir.Write("k.json", "[\"uhd\"]")});
  // Names are compared in lower case and "uhd" occurs in "intel(r) uhd graphics", so the same call
  // that was unsupported no with the built-in list turns to yes.
  EXPECT_NE(other.out.find("call 1 (line 1, logged 2024/01/05 09:03:07): discrete no, unsupported yes"), std::string::npos)
      << other.out;
}

// What Windows tools save (PowerShell 5.1's ">" writes UTF-16LE with a BOM)
// replays as the UTF-8 original does; an encoding that is refused is named.
TEST(SavedEvidence, ReadsUtf8AndUtf16WithTheirMarks) {
  TempDir dir("encodings");
  const std::string report = RunTool({"--replay", MIRELPROBE_SNAPSHOTS "/hybrid-intel-nvidia.json", "--json"}).out;
  const std::string log = Start() + Name("Intel(R) UHD Graphics \u00e9") + Name("NVIDIA GeForce");
  struct Case {
    const char* name;
    std::string bytes;
    std::string encoding;
  };
  for (const std::string& original : {report, log}) {
    const bool isLog = &original == &log;
    const std::string file = isLog ? "debug.log" : "report.json";
    // The plain UTF-8 result is taken first because the rows below write their bytes over the same
    // file.
    const std::string expected = RunTool({"--replay", dir.Write(file, original), "--summary"}).out;
    const Case cases[] = {
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + original, "UTF-8 with BOM"},
        {"UTF-16LE with BOM", Utf16(original, false), "UTF-16LE with BOM"},
        {"UTF-16BE with BOM", Utf16(original, true), "UTF-16BE with BOM"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (isLog ? " log" : " report"));
      const auto r = RunTool({"--replay", dir.Write(file, c.bytes), "--summary"});
      EXPECT_EQ(r.status, kExitOk) << r.err;
      EXPECT_EQ(r.out, expected);
      if (isLog) {
        const auto j = RunTool({"--replay", dir.Path(file), "--json"});
        EXPECT_EQ(std::string(Validated("log", j.out)["encoding"].GetString()), c.encoding);
      }
    }
  }

  struct Refused {
    const char* name;
    std::string bytes;
    const char* named;
  };
  // The literals with zero bytes need their length of 8, as a std::string made from a plain char
  // pointer stops at the first zero. UTF-32LE begins with FF FE, which is also the UTF-16LE mark,
  // so the two zeros after it decide. Dropping 2 bytes removes the mark; keeping 101 leaves the
  // mark, 49 whole units and one odd byte.
  const Refused refused[] = {
      {"UTF-32LE", std::string("\xFF\xFE\0\0{\0\0\0", 8), "UTF-32LE with BOM"},
      {"UTF-32BE", std::string("\0\0\xFE\xFF\0\0\0{", 8), "UTF-32BE with BOM"},
      {"UTF-16LE without its mark", Utf16(report, false).substr(2), "UTF-16LE without BOM"},
      {"UTF-16BE without its mark", Utf16(report, true).substr(2), "UTF-16BE without BOM"},
      {"UTF-16 cut to an odd length", Utf16(report, false).substr(0, 101), "an odd number of bytes"},
  };
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.name);
    const auto r = RunTool({"--replay", dir.Write("bad.json", c.bytes)});
    EXPECT_EQ(r.status, kExitSnapshot);
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
  }

  // A keyword list is judged as the DLL judges the bytes a host passes it, which
  // it parses as UTF-8 alone: refused, with the encoding named.
  for (bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "UTF-16BE keyword file" : "UTF-16LE keyword file");
    const auto r = RunTool({"--replay", dir.Write("r.json", report), "--keywords", dir.Write("k.json", Utf16("[\"x\"]", bigEndian))});
    EXPECT_EQ(r.status, kExitKeywords);
    EXPECT_NE(r.err.find(bigEndian ? "the file is UTF-16BE with BOM" : "the file is UTF-16LE with BOM"), std::string::npos)
        << r.err;
  }
}

// --output puts the report in a file under the rules of every file the tool
// writes; when it cannot, nothing is lost.
TEST(SavedEvidence, OutputWritesTheReportToAFile) {
  TempDir dir("output");
  const std::string snapshot = MIRELPROBE_SNAPSHOTS "/hybrid-intel-nvidia.json";
  const std::string log = dir.Write("debug.log", Start() + Name("Intel(R) UHD Graphics 630"));
  struct Form {
    const char* name;
    std::vector<std::string> args;
  };
  const Form forms[] = {
      {"text", {"--replay", snapshot}},
      {"--json", {"--replay", snapshot, "--json"}},
      {"--summary", {"--replay", snapshot, "--summary"}},
      {"a debug.log", {"--replay", log}},
      {"a batch", {"--replay", snapshot, snapshot}},
  };
  for (const Form& f : forms) {
    SCOPED_TRACE(f.name);
    const auto plain = RunTool(f.args);
    std::vector<std::string> args = f.args;
    // f refers to an element of forms, so the pointer difference is its index and the names run
    // from out-0 to out-4. A fresh name for each run matters, since an existing file is refused
    // without --force.
    const std::string file = dir.Path(std::string("out-") + std::to_string(&f - forms));
    args.insert(args.end(), {"--output", file});
    const auto r = RunTool(args);
    EXPECT_EQ(r.status, plain.status) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(mirel_test::ReadAll(file), plain.out);
    EXPECT_NE(r.err.find("wrote the report to " + file), std::string::npos) << r.err;
  }

  // A file is replaced only with --force, and never one the run reads or writes otherwise.
  const std::string kept = dir.Write("kept.txt", "old");
  const std::string report = dir.Write("report.json", RunTool({"--replay", snapshot, "--json"}).out);
  const std::string keywords = dir.Write("k.json", R"(["g41"])");
  struct Refused {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* says;
    // Whether the report still appears on standard output after the refusal. It does in the text
    // form; with --json an error object takes its place, and a usage error leaves no report at
    // all.
    bool textOnStdout;
  };
  // The rows for files the run reads or writes otherwise pass --force, so it is not the plain
  // "exists" rule that refuses them.
  const Refused refused[] = {
      {"an existing file", {"--replay", snapshot, "--output", kept}, kExitCapture, "exists; add --force", true},
      {"an existing file, --json", {"--replay", snapshot, "--json", "--output", kept}, kExitCapture, "exists", false},
      {"the file it replays", {"--replay", report, "--output", report, "--force"}, kExitCapture, "this run reads", true},
      {"the keyword file", {"--replay", snapshot, "--keywords", keywords, "--output", keywords, "--force"}, kExitCapture,
       "this run reads", true},
      {"the page's file", {"--replay", snapshot, "--html", kept, "--output", kept, "--force"}, kExitUsage,
       "another option writes too", false},
      {"standard output as a file", {"--replay", snapshot, "--output", "-"}, kExitUsage, "need a FILE", false},
  };
  const std::string reportBytes = mirel_test::ReadAll(report);
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.name);
    const auto r = RunTool(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(mirel_test::ReadAll(kept), "old");
    EXPECT_EQ(mirel_test::ReadAll(report), reportBytes);
    EXPECT_EQ(mirel_test::ReadAll(keywords), R"(["g41"])");
    EXPECT_EQ(r.out.find("Assessment of the ") == 0, c.textOnStdout) << r.out;
  }
  const auto json = RunTool({"--replay", snapshot, "--json", "--output", kept});
  EXPECT_STREQ(Validated("error", json.out)["error"]["kind"].GetString(), "output-file");

  // This has to come after the rows above, which need kept to hold "old".
  const auto forced = RunTool({"--replay", snapshot, "--summary", "--output", kept, "--force"});
  EXPECT_EQ(forced.status, kExitOk) << forced.err;
  EXPECT_EQ(mirel_test::ReadAll(kept), RunTool({"--replay", snapshot, "--summary"}).out);
}

// The "Why" line itself says when a keyword hits only inside a longer word, so a
// pasted or saved report keeps it.
TEST(ReportWording, TheWhyLineSaysAHitIsInsideAWord) {
  TempDir dir("why");
  // Both lists hit, so the verdict is yes in both rows. "hd" occurs in the lower-case name only as
  // part of "uhd" and gets the added words; "uhd" stands as a word of its own and does not.
  const struct {
    const char* name;
    const char* list;
    const char* why;
  } cases[] = {
      {"inside a word", R"(["hd"])",
       "unsupported: yes: keyword \"hd\" (place 1 of 1 in the list) occurs in the name of adapter 0 \"Intel(R) UHD "
       "Graphics 630\", only inside the word \"uhd\"\n"},
      {"a whole word", R"(["uhd"])",
       "unsupported: yes: keyword \"uhd\" (place 1 of 1 in the list) occurs in the name of adapter 0 \"Intel(R) UHD "
       "Graphics 630\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = RunTool({"--replay", MIRELPROBE_SNAPSHOTS "/hybrid-intel-nvidia.json", "--keywords",
                            dir.Write("k.json", c.list), "--width", "0"});
    EXPECT_EQ(r.status, kExitOk) << r.err;
    // The line break and two spaces in front, with the line end that closes why, pin the whole
    // line: the second row would fail if the words about an inner hit were added.
    EXPECT_NE(r.out.find(std::string("\n  ") + c.why), std::string::npos) << r.out;
  }
}

// A folder of customers' logs is a corpus: each logged call is a machine, named
// by the log's path and its place, in every batch mode.
TEST(DebugLogReplay, AFolderOfLogsIsACorpus) {
  TempDir dir("log_corpus");
  dir.Write("corpus/a/debug.log", Start() + Name("Intel(R) G41 Express Chipset") + kOther + Start() +
                                      Name("NVIDIA GeForce GTX 1650"));
  dir.Write("corpus/c/notes.log", Start() + Name("Intel(R) G41 Express Chipset"));  // not the DLL's file name
  const std::string corpus = dir.Path("corpus");
  const std::string expect = dir.Path("built-in.expect.json");
  auto names = [](const rapidjson::Document& batch) {
    std::vector<std::string> out;
    for (const auto& e : batch["snapshots"].GetArray()) {
      // An entry that could not be read carries an error member; marking it in the name lets one
      // list check both which entries there are and which failed.
      out.push_back(std::string(e["snapshot"].GetString()) + (e.HasMember("error") ? " unread" : ""));
    }
    return out;
  };

  const auto wrote = RunTool({"--replay", corpus, "--write-expect", expect, "--json"});
  EXPECT_EQ(wrote.status, kExitOk) << wrote.err;
  // Calls come in the order of the log, and notes.log adds no entry even though its content is a
  // valid call: in a folder the file name decides.
  EXPECT_EQ(names(Validated("batch", wrote.out)), (std::vector<std::string>{"a/debug.log call 1", "a/debug.log call 2"}));

  // Another list flips both calls, each found by its name in the expect file.
  const auto flips = RunTool({"--replay", corpus, "--expect", expect, "--keywords", dir.Write("k.json", R"(["gtx"])")});
  // With ["gtx"] the G41 name no longer hits and the GTX 1650 name does, so both verdicts differ
  // from those recorded with the built-in list.
  EXPECT_EQ(flips.status, kExitExpectDiffers) << flips.err;
  EXPECT_NE(flips.out.find("a/debug.log call 1"), std::string::npos) << flips.out;
  EXPECT_NE(flips.out.find("a/debug.log call 2"), std::string::npos) << flips.out;

  // A debug.log of another writer alone cannot be read, as a broken snapshot cannot.
  dir.Write("corpus/b/debug.log", kOther + kOther);
  // One unreadable log sets the status for the whole run, yet the calls of the other log are still
  // listed. The unread entry has no call number, since no call was found in it.
  const auto unread = RunTool({"--replay", corpus, "--json"});
  EXPECT_EQ(unread.status, kExitSnapshot) << unread.err;
  EXPECT_EQ(names(Validated("batch", unread.out)),
            (std::vector<std::string>{"a/debug.log call 1", "a/debug.log call 2", "b/debug.log unread"}));
}

// A report from before reports recorded their list: a verdict another list
// changes cannot be called a what-if, and the report says why.
TEST(ReportWording, AReportWithoutItsListCannotTellAWhatIf) {
  TempDir dir("no_list");
  std::string report = RunTool({"--replay", MIRELPROBE_SNAPSHOTS "/g41-express.json", "--json"}).out;
  rapidjson::Document doc;
  doc.Parse(report.c_str());
  // Checks that reports do record their list, as otherwise removing it below would prove nothing;
  // it also stops the test before RemoveMember is called on something that is no object.
  ASSERT_TRUE(doc.IsObject() && doc.HasMember("keywords"));
  doc.RemoveMember("keywords");
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  doc.Accept(writer);
  const std::string file = dir.Write("old.json", buffer.GetString());
  const auto r = RunTool({"--replay", file, "--keywords", dir.Write("k.json", R"(["nvidia"])"), "--width", "0"});
  EXPECT_EQ(r.status, kExitRecordedDiffers) << r.err;
  // The searched text stops before the name of the list's file, whose path depends on the
  // temporary folder.
  EXPECT_NE(r.out.find("RECORDED VERDICT DIFFERS: the report recorded no list, so a change that the list from "),
            std::string::npos)
      << r.out;
}

}  // namespace
