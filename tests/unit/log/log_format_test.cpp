// The prefix of a line and where its file lies, through log statements against
// scripted system calls.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "diagnostics/log.h"
#include "fake_log_platform.h"

namespace {

using mirel::LogLine;
using mirel::Severity;
using mirel_test::FakeLogSystem;

// The fake's default `exe`, C:\Host\app.exe, cut after its last backslash and joined with
// debug.log. A test that leaves `exe` alone finds its lines under this key.
const std::u16string kExeLog = u"C:\\Host\\debug.log";

// Takes the values as a prefix shows them and stores them as std::tm counts, the year from 1900
// and the month from 0. Nothing is normalised, so month -1 is held as tm_mon -2 and should be
// written as -1 again.
std::tm Time(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

// The bytes before the operand "|" of one line.
std::string PrefixOf(const std::tm& time, Severity severity, const char* file, int line) {
  // A fresh fake for each call leaves exactly one line in debug.log. It has to exist before the
  // LogLine, because its constructor installs the facility the line goes to. LogLine is used
  // directly since MIREL_LOG skips the negative severities some tables hold.
  FakeLogSystem fake;
  fake.time = time;
  { LogLine(file, line, severity).stream() << "|"; }
  // Read only after the inner block, since a line is written when its LogLine is destroyed.
  const std::string& text = fake.files[kExeLog];
  // The size check keeps a text under two bytes from wrapping the subtraction and making substr
  // throw; an empty file then fails the expectation instead.
  EXPECT_EQ(text.substr(text.size() < 2 ? 0 : text.size() - 2), "|\n");
  return text.substr(0, text.rfind('|'));
}

// Zero to three have names, negative values are verbose levels written by their magnitude, and
// anything above three is UNKNOWN. INT32_MIN is here because its magnitude, 2147483648, does not
// fit a signed 32-bit integer.
TEST(LogFormat, SeverityNames) {
  const struct {
    const char* name;
    std::int32_t value;
    const char* written;
  } cases[] = {
      {"info", 0, "INFO"},
      {"warning", 1, "WARNING"},
      {"error", 2, "ERROR"},
      {"fatal", 3, "FATAL"},
      {"verbose one", -1, "VERBOSE1"},
      {"verbose twelve", -12, "VERBOSE12"},
      {"lowest value", INT32_MIN, "VERBOSE2147483648"},
      {"just above fatal", 4, "UNKNOWN"},
      {"highest value", INT32_MAX, "UNKNOWN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PrefixOf(Time(2024, 3, 2, 4, 5, 6), static_cast<Severity>(c.value), "a.cpp", 1),
              std::string("[2024/03/02 04:05:06:") + c.written + ":a.cpp(1)] ");
  }
}

// The base name starts after the last separator of either kind, so src/gpu\probe.cc gives
// probe.cc. A path ending in a separator gives an empty name, and the prefix then reads INFO:(7).
TEST(LogFormat, SourceBaseNames) {
  const std::string long_base(600, 'n');
  const struct {
    const char* name;
    std::string path;
    std::string base;
  } cases[] = {
      {"backslashes", "C:\\src\\module\\mirelplayer_wrapper.cpp", "mirelplayer_wrapper.cpp"},
      {"slashes", "src/diagnostics/log.cpp", "log.cpp"},
      {"slash after backslash", "C:\\src\\gpu/probe.cc", "probe.cc"},
      {"backslash after slash", "src/gpu\\probe.cc", "probe.cc"},
      {"no separator", "mirelplayer_wrapper.cpp", "mirelplayer_wrapper.cpp"},
      {"extensions kept", "/a/b/archive.tar.gz", "archive.tar.gz"},
      {"ends in a separator", "src/", ""},
      {"empty", "", ""},
      // Longer than the line's first buffer: the line moves to the heap.
      {"a base name past the line's buffer", "C:\\src/" + long_base, long_base},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PrefixOf(Time(2024, 3, 2, 4, 5, 6), Severity::Info, c.path.c_str(), 7),
              "[2024/03/02 04:05:06:INFO:" + c.base + "(7)] ");
  }
}

TEST(LogFormat, Prefix) {
  const std::string long_base(600, 'n');
  // The table below keeps only c_str() pointers into long_path and widest_path, so both strings
  // must live unchanged until the loop ends.
  const std::string long_path = "C:\\src\\" + long_base + ".cpp";
  const std::string long_prefix = "[2024/03/02 04:05:06:INFO:" + long_base + ".cpp(159)] ";
  const std::string widest_path = "src/" + std::string(256, 'n');
  // The lowest year comes from tm_year INT_MIN: -2147483648 + 1900 is -2147481748. Month 0 is
  // stored as tm_mon -1 and comes back as 00.
  const std::string widest_prefix =
      "[-2147481748/00/00 00:00:00:VERBOSE2147483648:" + std::string(256, 'n') + "(-2147483648)] ";
  // INT_MAX + 1900 is 2147485547 and INT_MAX + 1 is 2147483648. Neither fits an int, so both sums
  // need a wider type.
  const std::string highest_prefix =
      "[2147485547/2147483648/2147483647 2147483647:2147483647:2147483647:ERROR:x.cpp(2147483647)] ";
  const struct {
    const char* name;
    std::tm time;
    Severity severity;
    const char* file;
    int line;
    std::string prefix;
  } cases[] = {
      {"two-digit fields padded", Time(2024, 3, 2, 4, 5, 6), Severity::Info, "mirelplayer_wrapper.cpp", 159,
       "[2024/03/02 04:05:06:INFO:mirelplayer_wrapper.cpp(159)] "},
      {"widest fields", Time(2023, 12, 31, 23, 59, 59), Severity::Error, "C:\\src\\probe.cpp", 200,
       "[2023/12/31 23:59:59:ERROR:probe.cpp(200)] "},
      {"midnight on the first", Time(2025, 1, 1, 0, 0, 0), Severity::Fatal, "a/b.cpp", 1,
       "[2025/01/01 00:00:00:FATAL:b.cpp(1)] "},
      {"year written whole, unpadded", Time(987, 6, 7, 8, 9, 10), Severity::Warning, "x.cpp", 7,
       "[987/06/07 08:09:10:WARNING:x.cpp(7)] "},
      {"negative line and verbose", Time(2024, 3, 2, 4, 5, 6), static_cast<Severity>(-2), "x.cpp", -5,
       "[2024/03/02 04:05:06:VERBOSE2:x.cpp(-5)] "},
      {"negative fields are not padded", Time(2024, -1, -3, -4, -5, -6), Severity::Info, "x.cpp", 1,
       "[2024/-1/-3 -4:-5:-6:INFO:x.cpp(1)] "},
      {"long base name", Time(2024, 3, 2, 4, 5, 6), Severity::Info, long_path.c_str(), 159, long_prefix},
      {"every field at its widest", Time(INT_MIN + 1900, 0, 0, 0, 0, 0), static_cast<Severity>(INT32_MIN),
       widest_path.c_str(), INT_MIN, widest_prefix},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PrefixOf(c.time, c.severity, c.file, c.line), c.prefix);
  }
  // Fields a conversion may leave anything in, at their highest: nothing overflows.
  std::tm highest{};
  // Set field by field because Time() would need INT_MAX + 1900 as its year argument, which
  // already overflows an int.
  highest.tm_year = INT_MAX;
  highest.tm_mon = INT_MAX;
  highest.tm_mday = INT_MAX;
  highest.tm_hour = INT_MAX;
  highest.tm_min = INT_MAX;
  highest.tm_sec = INT_MAX;
  EXPECT_EQ(PrefixOf(highest, Severity::Error, "x.cpp", INT_MAX), highest_prefix);
}

// The directory a line's file is opened in: the executable's, cut after its last
// backslash, else the current one joined by the separator rules.
TEST(LogPath, JoinsDirectoryWithFileName) {
  const struct {
    const char* name;
    std::u16string dir;
    std::u16string path;
  } cases[] = {
      {"plain directory", u"C:\\Work\\Host", u"C:\\Work\\Host\\debug.log"},
      {"drive root", u"C:\\", u"C:\\debug.log"},
      {"drive root with slash", u"c:/", u"c:/debug.log"},
      {"drive and colon only", u"C:", u"C:debug.log"},
      {"drive-relative directory", u"C:Work", u"C:Work\\debug.log"},
      {"two separators kept", u"\\\\", u"\\\\debug.log"},
      {"two after a drive kept", u"C:\\\\", u"C:\\\\debug.log"},
      {"three after a drive become one", u"C:\\\\\\", u"C:\\debug.log"},
      {"three become one", u"\\\\\\", u"\\debug.log"},
      {"lone separator", u"\\", u"\\debug.log"},
      {"trailing slash removed", u"C:\\Work\\Host/", u"C:\\Work\\Host\\debug.log"},
      {"trailing run removed", u"C:\\Work\\/\\", u"C:\\Work\\debug.log"},
      {"network share", u"\\\\server\\share\\", u"\\\\server\\share\\debug.log"},
      {"digit is no drive", u"1:", u"1:\\debug.log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeLogSystem fake;
    fake.blocked = {kExeLog};
    fake.cwd = c.dir;
    MIREL_LOG(Severity::Info, "a.cpp", 1) << "x";
    // The fake records a path before it checks `blocked`, so the refused first try is listed too.
    EXPECT_EQ(fake.opens, (std::vector<std::u16string>{kExeLog, c.path}));
  }
}

TEST(LogPath, CutsExecutablePathAfterLastBackslash) {
  // 3 + 250 + 1 characters of folder and 5 of h.exe make 259, or 260 with a terminator. The log
  // path made from it is longer, 263 characters, and must still be opened whole.
  const std::u16string long_dir = u"C:\\" + std::u16string(250, u'd') + u"\\";
  const struct {
    const char* name;
    std::u16string exe;
    std::u16string path;
  } cases[] = {
      {"host folder", u"C:\\Work\\Host\\host.exe", u"C:\\Work\\Host\\debug.log"},
      {"drive root", u"C:\\host.exe", u"C:\\debug.log"},
      {"slashes are not looked for", u"C:/Work/host.exe", u"C:/Work/host.exedebug.log"},
      {"no backslash stays whole", u"host.exe", u"host.exedebug.log"},
      {"longest path that fits", long_dir + u"h.exe", long_dir + u"debug.log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeLogSystem fake;
    fake.exe = c.exe;
    MIREL_LOG(Severity::Info, "a.cpp", 1) << "x";
    // Only a backslash ends the folder. Without one nothing is cut, so host.exe becomes
    // host.exedebug.log.
    EXPECT_EQ(fake.opens, std::vector<std::u16string>{c.path});
  }
}

}  // namespace
