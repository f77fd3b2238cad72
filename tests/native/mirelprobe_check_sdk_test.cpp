// mirelprobe --check-sdk natively, over PE files made here: what it reports for
// an SDK that gives every entry, one that spells an entry otherwise, one that
// lacks one; one clear line and its own status for every bad file, cut anywhere.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "check_sdk.h"
#include "demangle_cases.h"
#include "exit_status.h"
#include "msvc_demangle.h"
#include "pe_exports.h"
#include "run.h"
#include "schema_check.h"

namespace fs = std::filesystem;
using namespace mirelprobe;

namespace {

// The order matters: tests replace an entry by its index (1 is enableLog, 2 setLogCallback, 5
// setUrl), and the JSON test expects setUrl at entries[5] of the report.
const std::vector<std::string> kDefaultNames = {
    "?CreatePlayer@MirelPlayer@vantic_player@@SAPAV12@XZ",
    "?enableLog@MirelPlayer@vantic_player@@SAXW4_QRTLogLevel@2@@Z",
    "?setLogCallback@MirelPlayer@vantic_player@@SAXP6AXPAXHPBD@Z0@Z",
    "??0QRTUrlSource@vantic_player@@QAE@XZ",
    "??1QRTUrlSource@vantic_player@@UAE@XZ",
    "?setUrl@QRTUrlSource@vantic_player@@QAEXPBD@Z",
};

// Stores v low byte first, as PE fields are: 0x14C becomes 4C 01. The string must already reach
// past at + 1, since operator[] does not grow it.
void Put16(std::string& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}
void Put32(std::string& b, std::size_t at, std::uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// A minimal PE image: headers, then one section (file offset 0x200, address
// 0x1000) holding an export directory with these names.
std::string MakePe(const std::vector<std::string>& names, std::uint16_t magic = 0x10B, std::uint16_t machine = 0x14C) {
  // A byte at section offset n lies at 0x200 + n in the file and at 0x1000 + n in memory. Pointers
  // inside the image use the second form.
  const std::uint32_t kRaw = 0x200, kRva = 0x1000;
  std::string section(40, '\0');  // the export directory
  // The table of name pointers follows the directory and is reserved before the first name is
  // appended, because the names' addresses depend on its size. With six names it takes 24 bytes,
  // so the first name starts at section offset 64, address 0x1040.
  const std::uint32_t table_at = static_cast<std::uint32_t>(section.size());
  section.append(names.size() * 4, '\0');
  std::vector<std::uint32_t> name_rvas;
  for (const std::string& n : names) {
    name_rvas.push_back(kRva + static_cast<std::uint32_t>(section.size()));
    section += n;
    section.push_back('\0');
  }
  // In an export directory, offset 24 holds the number of names and offset 32 the address of the
  // name pointer table. The other fields stay zero.
  Put32(section, 24, static_cast<std::uint32_t>(names.size()));
  Put32(section, 32, kRva + table_at);
  for (std::size_t i = 0; i < names.size(); ++i) Put32(section, table_at + i * 4, name_rvas[i]);

  std::string pe(kRaw, '\0');
  pe[0] = 'M';
  pe[1] = 'Z';
  const std::uint32_t at = 0x80;
  // The field at 0x3C gives the offset of the PE signature, and the header offsets below are
  // counted from there.
  Put32(pe, 0x3C, at);
  // The explicit length keeps the two zero bytes of the signature, which a plain C string would
  // drop.
  pe.replace(at, 4, std::string("PE\0\0", 4));
  Put16(pe, at + 4, machine);
  Put16(pe, at + 6, 1);             // one section
  Put16(pe, at + 20, 96 + 16 * 8);  // optional header with 16 directories
  const std::uint32_t opt = at + 24;
  // The fields after the magic keep the 32-bit layout even for 0x20B, so such an image is 64-bit
  // by its magic and machine alone.
  Put16(pe, opt, magic);
  Put32(pe, opt + 92, 16);
  Put32(pe, opt + 96, kRva);  // export directory
  Put32(pe, opt + 100, static_cast<std::uint32_t>(section.size()));
  // The section table starts right after the optional header, at 0x98 + 224 = 0x178. Its one
  // 40-byte entry ends at 0x1A0, within the 0x200 bytes kept for headers.
  const std::uint32_t sec = opt + 96 + 16 * 8;
  pe.replace(sec, 5, ".edat");
  Put32(pe, sec + 8, static_cast<std::uint32_t>(section.size()));
  Put32(pe, sec + 12, kRva);
  Put32(pe, sec + 16, static_cast<std::uint32_t>(section.size()));
  Put32(pe, sec + 20, kRaw);
  return pe + section;
}

// Works on its own copy, so kDefaultNames stays whole. An empty name removes the entry and moves
// the later ones down by one. The index must be in range, as neither branch checks it.
std::vector<std::string> With(std::vector<std::string> names, std::size_t index, const std::string& name) {
  if (name.empty()) {
    names.erase(names.begin() + static_cast<std::ptrdiff_t>(index));
  } else {
    names[index] = name;
  }
  return names;
}

// Gives each test a scratch directory and a way to run the check on a file in it. The process id
// in the path keeps test processes that run at once apart. The directory goes away after each
// test, so files_ can start from 0 again.
class CheckSdkTest : public ::testing::Test {
 protected:
  CheckSdkTest() : dir_(fs::temp_directory_path() / ("mirelprobe_check_sdk_" + std::to_string(getpid()))) {
    fs::create_directories(dir_);
  }
  ~CheckSdkTest() override {
    // With ec a failed removal is reported there instead of thrown out of the destructor.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Write(const std::string& bytes) {
    const fs::path p = dir_ / ("f" + std::to_string(files_++) + ".dll");
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  int Check(const std::string& path) {
    // Run has to replace or clear both strings; a leftover sentinel fails the checks for empty
    // output.
    out_ = err_ = "sentinel";
    return mirelprobe::Run({"--check-sdk", path}, out_, err_);
  }

  fs::path dir_;
  int files_ = 0;
  std::string out_, err_;
};

// The cases mark where a variant ends and a missing entry begins: a setUrl that is virtual and
// returns bool is still a variant, while one taking wchar_t text counts as missing and is named
// only as the closest export.
TEST_F(CheckSdkTest, ReportsEachEntryOkAnotherSpellingOrMissing) {
  const struct {
    const char* name;
    std::vector<std::string> exports;
    int status;
    std::vector<std::string> lines;  // each must appear in the report
  } cases[] = {
      {"every entry as this build imports it", kDefaultNames, kExitOk,
       {"ok       CreatePlayer          static MirelPlayer* CreatePlayer()\n",
        "ok       setUrl                void setUrl(const char*)\n",
        "all six entries are exported under the spellings this build imports\n"}},
      {"_QRTLogLevel at global scope",
       With(kDefaultNames, 1, "?enableLog@MirelPlayer@vantic_player@@SAXW4_QRTLogLevel@@@Z"), kExitSdkMismatch,
       {"variant  enableLog             static void enableLog(::_QRTLogLevel)\n",
        "(build the module with -DMIREL_PLAYER_SDK_DLL naming this DLL)",
        "5 of 6 entries as this build imports them, 1 under another spelling, 0 missing\n"}},
      {"a __stdcall log callback",
       With(kDefaultNames, 2, "?setLogCallback@MirelPlayer@vantic_player@@SAXP6GXPAXHPBD@Z0@Z"), kExitSdkMismatch,
       {"variant  setLogCallback        static void setLogCallback(void (__stdcall*)(void*, int, const char*), void*)",
        "the module cannot bind to it"}},
      {"a virtual setUrl returning bool",
       With(kDefaultNames, 5, "?setUrl@QRTUrlSource@vantic_player@@UAE_NPBD@Z"), kExitSdkMismatch,
       {"variant  setUrl                virtual bool setUrl(const char*)\n"}},
      {"setUrl taking wide text",
       With(kDefaultNames, 5, "?setUrl@QRTUrlSource@vantic_player@@QAEXPB_W@Z"), kExitSdkMismatch,
       {"missing  setUrl                ?setUrl@QRTUrlSource@vantic_player@@QAEXPBD@Z\n",
        "closest: ?setUrl@QRTUrlSource@vantic_player@@QAEXPB_W@Z  "
        "(public: void __thiscall vantic_player::QRTUrlSource::setUrl(wchar_t const *))\n"}},
      {"no setUrl: the class's members are closest", With(kDefaultNames, 5, ""), kExitSdkMismatch,
       {"missing  setUrl", "closest: ??0QRTUrlSource@vantic_player@@QAE@XZ  "
                           "(public: __thiscall vantic_player::QRTUrlSource::QRTUrlSource(void))\n",
        "0 under another spelling, 1 missing\n"}},
      {"a DLL of something else", {"_DllMain@12", "Foo"}, kExitSdkMismatch,
       {"missing  CreatePlayer", "no export of that name or class\n", "0 of 6 entries"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Check(Write(MakePe(c.exports))), c.status);
    for (const std::string& line : c.lines) EXPECT_NE(out_.find(line), std::string::npos) << line << "\n" << out_;
    // A full match leaves err_ empty, and every mismatch must put something there as well as in
    // the report.
    EXPECT_EQ(err_.empty(), c.status == kExitOk) << err_;
    EXPECT_EQ(out_.find("QRTUrlSource: the SDK's"), std::string::npos) << "natively nothing is measured";
  }
}

TEST_F(CheckSdkTest, BadFilesGetOneLineAndTheirOwnStatus) {
  std::string no_signature = MakePe(kDefaultNames);
  no_signature[0x80] = 'X';
  // This many four-byte pointers would need 0x1FFFFFFFC bytes, which does not fit in 32 bits, so
  // the size has to be judged without wrapping.
  std::string huge_count = MakePe(kDefaultNames);
  Put32(huge_count, 0x200 + 24, 0x7FFFFFFFu);
  // Section offset 40 is the first name pointer. The new address lies far beyond the only section,
  // which starts at 0x1000 and is a few hundred bytes long. The expected message counts names from
  // 1.
  std::string name_outside = MakePe(kDefaultNames);
  Put32(name_outside, 0x200 + 40, 0x00F00000u);
  const struct {
    const char* name;
    std::string bytes;
    int status;
    const char* says;
  } cases[] = {
      {"empty", "", kExitSdkNotPe, "not a PE file (no MZ header)"},
      {"text", "{\"not\": \"a DLL\"}\n", kExitSdkNotPe, "not a PE file (no MZ header)"},
      {"MZ without PE signature", no_signature, kExitSdkNotPe, "not a PE file (no PE signature)"},
      {"64-bit", MakePe(kDefaultNames, 0x20B, 0x8664), kExitSdkPe64, "a 64-bit PE file"},
      {"ARM", MakePe(kDefaultNames, 0x10B, 0x1C4), kExitSdkNotPe, "not a 32-bit x86 PE file"},
      {"absurd name count", huge_count, kExitSdkTruncated, "damaged: the export table claims"},
      {"name outside the file", name_outside, kExitSdkTruncated, "truncated or damaged: export name 1 is not in the file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.bytes);
    EXPECT_EQ(Check(path), c.status);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(err_.rfind("mirelprobe: " + path + ": " + c.says, 0), 0u) << err_;
    // The first newline must also be the last character. The prefix check above is what demands
    // that there be text at all.
    EXPECT_EQ(err_.find('\n'), err_.size() - 1) << "one line";
    EXPECT_EQ(out_, "");
  }
  EXPECT_EQ(Check((dir_ / "absent.dll").string()), kExitSdkUnreadable);
  EXPECT_NE(err_.find("cannot open"), std::string::npos);
  // Check passes a single path, so the case with two files calls Run itself and has to set the
  // sentinels by hand.
  out_ = err_ = "sentinel";
  EXPECT_EQ(mirelprobe::Run({"--check-sdk", "a.dll", "b.dll"}, out_, err_), kExitUsage);
}

// --json anywhere among the arguments: one object, the check's or an error's.
TEST_F(CheckSdkTest, JsonInEitherOrderIsOneObject) {
  const std::string good = Write(MakePe(kDefaultNames));
  // A setUrl of another class does not stand in for the entry: it stays missing, and the export is
  // offered as the closest one.
  const std::string lacking = Write(MakePe(With(kDefaultNames, 5, "?setUrl@Other@@QAEXPBD@Z")));
  const std::string absent = (dir_ / "absent.dll").string();
  const struct {
    const char* name;
    std::string file;
    int status;
    const char* definition;
  } cases[] = {
      {"all six", good, kExitOk, "checkSdk"},
      {"one missing", lacking, kExitSdkMismatch, "checkSdk"},
      {"unreadable", absent, kExitSdkUnreadable, "error"},
  };
  for (const auto& c : cases) {
    for (const bool jsonFirst : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (jsonFirst ? ", --json first" : ", --json last"));
      out_ = err_ = "sentinel";
      const std::vector<std::string> args = jsonFirst ? std::vector<std::string>{"--json", "--check-sdk", c.file}
                                                      : std::vector<std::string>{"--check-sdk", c.file, "--json"};
      EXPECT_EQ(mirelprobe::Run(args, out_, err_), c.status);
      EXPECT_EQ(schema_check::Problem(c.definition, out_), "") << out_;
      schema_check::Keep(c.definition, out_, "check-sdk-" + std::to_string(getpid()));
      rapidjson::Document doc;
      doc.Parse(out_.c_str());
      ASSERT_TRUE(doc.IsObject()) << out_;
      // An error object keeps its status under "error" and is not asked for entries, so the checks
      // below apply only to a finished check.
      if (c.status == kExitSdkUnreadable) {
        EXPECT_EQ(doc["error"]["status"].GetInt(), c.status);
        continue;
      }
      EXPECT_EQ(doc["status"].GetInt(), c.status);
      EXPECT_STREQ(doc["entries"][5]["state"].GetString(), c.status == kExitOk ? "ok" : "missing");
      if (c.status != kExitOk) {
        EXPECT_STREQ(doc["entries"][5]["closest"][0]["name"].GetString(), "?setUrl@Other@@QAEXPBD@Z");
      }
    }
  }
  // Its FILE is optional and never an option: --json here is the flag.
  out_ = err_ = "sentinel";
  // If --json were taken for the file name, the output would not be JSON. Only its first character
  // is checked, not the status.
  mirelprobe::Run({"--check-sdk", "--json"}, out_, err_);
  EXPECT_EQ(out_.rfind("{", 0), 0u) << out_;
}

// Every cut of a good file is refused with one line, never read past its end
// (the sanitizers watch), and never taken for an SDK.
TEST_F(CheckSdkTest, EveryTruncationIsRefusedCleanly) {
  const std::string whole = MakePe(kDefaultNames);
  // The whole file has to read well first, or the refusals below would prove nothing about the
  // cuts.
  ASSERT_EQ(ReadPeExports(whole).names, kDefaultNames);
  // The loop runs from the empty file to one byte short. That last cut removes only the zero byte
  // ending the last name, and must be refused too.
  for (std::size_t size = 0; size < whole.size(); ++size) {
    SCOPED_TRACE(size);
    // The cut is copied into a string of its own, so a read past its end leaves that string
    // instead of landing unnoticed in the rest of whole.
    const PeExports pe = ReadPeExports(std::string(whole, 0, size));
    EXPECT_NE(pe.status, PeStatus::kOk);
    EXPECT_FALSE(pe.problem.empty());
    EXPECT_EQ(pe.problem.find('\n'), std::string::npos);
  }
}

TEST(MsvcDemangle, ReadsTheKindsAPlayerSdkExports) {
  // The shared cases are copied so that more can be added. In the added enableLog, digits refer
  // back to names already seen, counted from 0: enableLog 0, MirelPlayer 1, vantic_player 2. So
  // @12@ puts the enum inside vantic_player::MirelPlayer.
  std::vector<mirel_test::DemangleCase> cases(std::begin(mirel_test::kSdkDemangleCases),
                                              std::end(mirel_test::kSdkDemangleCases));
  // Further kinds of name, and names cut short.
  cases.insert(cases.end(), {
      {"?enableLog@MirelPlayer@vantic_player@@SAXW4_QRTLogLevel@12@@Z",
       "public: static void __cdecl vantic_player::MirelPlayer::enableLog(enum vantic_player::MirelPlayer::_QRTLogLevel)"},
      {"?setLogCallback@MirelPlayer@vantic_player@@SA_NP6GXPBXHPAD@ZPBX@Z",
       "public: static bool __cdecl vantic_player::MirelPlayer::setLogCallback(void (__stdcall *)(void const *, int, "
       "char *), void const *)"},
      {"?op13@MirelPlayer@vantic_player@@UAEXI@Z", "public: virtual void __thiscall vantic_player::MirelPlayer::op13(unsigned int)"},
      {"??_7QRTUrlSource@vantic_player@@6B@", "const vantic_player::QRTUrlSource::`vftable'"},
      {"?broken@", ""},
      {"?f@@YAXPAV", ""},
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A name that cannot be read in full gives an empty string, not the part that was understood.
    EXPECT_EQ(DemangleMsvc(c.name), c.readable);
  }
}

TEST(CheckSdkDefault, IsTheDllBesideTheProgram) {
  // On Linux this link leads to the running test program, so the expected path does not depend on
  // the working directory.
  const fs::path self = fs::read_symlink("/proc/self/exe");
  EXPECT_EQ(SdkBesideProgram(), (self.parent_path() / "MirelPlayer.dll").string());
}

}  // namespace
