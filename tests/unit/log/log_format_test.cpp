// The pure parts of a line and of the log file's path.
#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>

#include "diagnostics/log_file.h"
#include "diagnostics/log_format.h"
#include "diagnostics/log_platform.h"

namespace {

using mirel::Severity;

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

TEST(LogFormat, SeverityNames) {
  struct Case {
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out;
    mirel::WriteSeverityName(out, static_cast<Severity>(c.value));
    EXPECT_EQ(out.str(), c.written);
  }
}

TEST(LogFormat, SourceBaseNames) {
  struct Case {
    const char* name;
    const char* path;
    const char* base;
  } cases[] = {
      {"backslashes", "C:\\src\\module\\mirelplayer_wrapper.cpp", "mirelplayer_wrapper.cpp"},
      {"slashes", "src/diagnostics/log.cpp", "log.cpp"},
      {"slash after backslash", "C:\\src\\gpu/probe.cc", "probe.cc"},
      {"backslash after slash", "src/gpu\\probe.cc", "probe.cc"},
      {"no separator", "mirelplayer_wrapper.cpp", "mirelplayer_wrapper.cpp"},
      {"extensions kept", "/a/b/archive.tar.gz", "archive.tar.gz"},
      {"ends in a separator", "src/", ""},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(mirel::SourceBaseName(c.path), c.base);
    const mirel::LogSource source = mirel::LogSourceOf(c.path);
    EXPECT_EQ(std::string(source.base, source.length), c.base);
  }
}

TEST(LogFormat, Prefix) {
  // Base names around the length the prefix is built in one piece for.
  const std::string long_base(600, 'n');
  const std::string longest_in_one(256, 'n');
  const std::string long_path = "C:\\src\\" + long_base + ".cpp";
  const std::string longest_path = "src/" + longest_in_one;
  const std::string extreme_prefix = "[-2147481748/00/00 00:00:00:VERBOSE2147483648:" + longest_in_one + "(-2147483648)] ";
  const std::string long_prefix = "[2024/03/02 04:05:06:INFO:" + long_base + ".cpp(159)] ";
  struct Case {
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
      {"long base name", Time(2024, 3, 2, 4, 5, 6), Severity::Info, long_path.c_str(), 159, long_prefix},
      {"every field at its widest", Time(INT_MIN + 1900, 0, 0, 0, 0, 0), static_cast<Severity>(INT32_MIN),
       longest_path.c_str(), INT_MIN, extreme_prefix},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ostringstream out;
    mirel::WriteLogPrefix(out, c.time, c.severity, c.file, c.line);
    EXPECT_EQ(out.str(), c.prefix);
    EXPECT_EQ(out.fill(), '0');
  }
}

// Against the plain 64-bit division it stands for.
TEST(LogClock, SecondsSince1970FromFileTime) {
  constexpr std::uint64_t kTicksPerSecond = 10000000;
  constexpr std::uint64_t k1970 = 11644473600ULL * kTicksPerSecond;
  const auto plain = [](std::uint64_t ticks) {
    return static_cast<std::int64_t>(ticks / kTicksPerSecond) - 11644473600LL;
  };
  struct Case {
    const char* name;
    std::uint64_t ticks;
    std::int64_t seconds;
  } cases[] = {
      {"1970 exactly", k1970, 0},
      {"one tick before 1970", k1970 - 1, -1},
      {"last tick of a second", k1970 + 2 * kTicksPerSecond - 1, 1},
      {"2024/03/02 04:05:06 UTC", k1970 + 1709352306ULL * kTicksPerSecond + 1234567, 1709352306},
      {"1601", 0, -11644473600LL},
      {"highest count below 2^63", (1ULL << 63) - 1, plain((1ULL << 63) - 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mirel::SecondsSince1970(c.ticks), c.seconds);
    EXPECT_EQ(mirel::SecondsSince1970(c.ticks), plain(c.ticks));
  }
  // Counts spread over every bit length, each with its neighbours.
  std::uint64_t state = 88172645463325252ULL;
  for (int i = 0; i < 100000; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    const std::uint64_t ticks = (state >> (i % 64)) & ((1ULL << 63) - 1);
    for (const std::uint64_t t : {ticks, ticks + 1, ticks - 1}) {
      if (t >> 63) continue;
      ASSERT_EQ(mirel::SecondsSince1970(t), plain(t)) << t;
    }
  }
}

// Runs a path rule and checks that it terminates what it writes.
std::u16string Apply(std::size_t (*rule)(const char16_t*, std::size_t, char16_t*), const std::u16string& in) {
  char16_t out[mirel::kLogPathUnits];
  const std::size_t length = rule(in.data(), in.size(), out);
  EXPECT_EQ(out[length], u'\0');
  return std::u16string(out, length);
}

TEST(LogPath, JoinsDirectoryWithFileName) {
  struct Case {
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
      {"empty", u"", u"debug.log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Apply(&mirel::JoinLogPath, c.dir), c.path);
  }
}

TEST(LogPath, CutsExecutablePathAfterLastBackslash) {
  const std::u16string long_dir = u"C:\\" + std::u16string(250, u'd') + u"\\";
  struct Case {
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Apply(&mirel::ExecutableLogPath, c.exe), c.path);
  }
}

}  // namespace
