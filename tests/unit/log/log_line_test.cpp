// Log statements end to end against scripted system calls: the bytes of a line,
// which outputs get it, where the file is opened, and the caller's last error.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "alloc_fail.h"
#include "diagnostics/last_error.h"
#include "diagnostics/log.h"
#include "diagnostics/text_convert.h"
#include "fake_log_platform.h"
#include "system_log_platform.h"

namespace {

using mirel::LogLine;
using mirel::Severity;
using mirel_test::FakeLogSystem;

// The fake's default `time` as a prefix writes it, up to the colon before the severity. The two
// have to be changed together.
constexpr char kStamp[] = "[2024/03/02 04:05:06:";
// Differs from kScribbledError, which every call of the fake leaves behind, so finding this value
// after a statement shows that logging restored the caller's code.
constexpr std::uint32_t kCallerError = 0x1234;
const std::u16string kExeLog = u"C:\\Host\\debug.log";
// Where a line lands when the folder of the executable cannot be used, made from the fake's
// default `cwd`.
const std::u16string kCwdLog = u"D:\\Work\\debug.log";

TEST(LogStatement, WritesOneWholeLine) {
  const std::string longer(5000, 'x');  // grows the line's buffer several times
  // `insert` is a std::function so that a case can capture `longer` by reference; the other cases
  // capture nothing.
  struct Case {
    const char* name;
    std::function<void(std::ostream&)> insert;
    std::string rest;  // after the prefix
  } cases[] = {
      {"narrow text", [](std::ostream& s) { s << "GetDiscreteGraphicsInfo start"; },
       "GetDiscreteGraphicsInfo start\n"},
      {"failure code as signed long",
       [](std::ostream& s) {
         // The cast through int32 makes the code negative before it widens. Where long has 64
         // bits, a direct cast would print 2147500037 instead of -2147467259.
         s << "CreateDXGIFactory1 error, hr:" << static_cast<long>(static_cast<std::int32_t>(0x80004005u));
       },
       "CreateDXGIFactory1 error, hr:-2147467259\n"},
      {"field width pads with zero", [](std::ostream& s) { s << "n=" << std::setw(5) << 42; }, "n=00042\n"},
      {"wide text as UTF-8", [](std::ostream& s) { s << mirel::WideText(u"Radeon\u00e9 \u20ac \U0001F600"); },
       "Radeon\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\n"},
      {"width counts converted bytes", [](std::ostream& s) { s << std::setw(4) << mirel::WideText(u"\u00e9"); },
       "00\xc3\xa9\n"},
      {"width left over does not pad the end", [](std::ostream& s) { s << "x" << std::setw(8); }, "x\n"},
      {"no operands", [](std::ostream&) {}, "\n"},
      {"long operands", [&](std::ostream& s) { s << longer << 7 << longer; }, longer + "7" + longer + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeLogSystem fake;
    {
      LogLine line("C:\\src\\module\\mirelplayer_wrapper.cpp", 159, Severity::Info);
      c.insert(line.stream());
    }
    EXPECT_EQ(fake.files[kExeLog], std::string(kStamp) + "INFO:mirelplayer_wrapper.cpp(159)] " + c.rest);
    // Even the case with two operands of 5000 bytes has to reach the file in a single call, so a
    // line is gathered whole before it is written.
    EXPECT_EQ(fake.file_writes, 1);
  }
}

// Info and warning go to the file alone, while error and everything above it, unknown values
// included, go to standard error as well with the same bytes.
TEST(LogStatement, OutputsBySeverity) {
  struct Case {
    const char* name;
    std::int32_t severity;
    const char* written;
    bool to_stderr;
  } cases[] = {
      {"info", 0, "INFO", false},       {"warning", 1, "WARNING", false}, {"error", 2, "ERROR", true},
      {"fatal", 3, "FATAL", true},      {"unknown", 9, "UNKNOWN", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeLogSystem fake;
    MIREL_LOG(static_cast<Severity>(c.severity), "probe.cpp", 7) << "text";
    const std::string line = std::string(kStamp) + c.written + ":probe.cpp(7)] text\n";
    EXPECT_EQ(fake.files[kExeLog], line);
    EXPECT_EQ(fake.file_writes, 1);
    EXPECT_EQ(fake.stderr_writes, c.to_stderr ? 1 : 0);
    EXPECT_EQ(fake.standard_error, c.to_stderr ? line : "");
  }
}

// The first line changes its stream's state and a second line is then checked for defaults. It
// guards against flags, precision, fill or error bits leaking from one LogLine to the next if
// streams or buffers are ever shared.
TEST(LogStatement, EachLineStartsWithAFreshStream) {
  struct Case {
    const char* name;
    std::function<void(std::ostream&)> spoil;
  } cases[] = {
      {"hex", [](std::ostream& s) { s << std::hex; }},
      {"left adjusted", [](std::ostream& s) { s << std::left << std::setw(9); }},
      {"precision", [](std::ostream& s) { s << std::setprecision(2) << std::fixed; }},
      {"showpos and boolalpha", [](std::ostream& s) { s << std::showpos << std::boolalpha; }},
      {"fill", [](std::ostream& s) { s << std::setfill('*'); }},
      {"failed stream", [](std::ostream& s) { s.setstate(std::ios_base::badbit); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeLogSystem fake;
    {
      LogLine line("a.cpp", 1, Severity::Info);
      c.spoil(line.stream());
    }
    // Each operand would show one kind of leak: hex would turn 255 into ff, precision would
    // shorten 3.14159, boolalpha would write true for 1, and another fill would change 007.
    MIREL_LOG(Severity::Info, "a.cpp", 2) << 255 << ' ' << 3.14159265 << ' ' << true << ' ' << std::setw(3) << 7;
    const std::string& file = fake.files[kExeLog];
    // Skips the spoiled line, whose text does not matter here. Were there no line feed at all,
    // npos + 1 is 0 and the whole file would be compared.
    EXPECT_EQ(file.substr(file.find('\n') + 1), std::string(kStamp) + "INFO:a.cpp(2)] 255 3.14159 1 007\n");
  }
}

// Forty LogLine objects live at once, each with text of its own. Buffers shared between live lines
// would mix their numbers.
TEST(LogStatement, ManyLinesAliveAtOnceKeepTheirOwnText) {
  FakeLogSystem fake;
  std::vector<std::unique_ptr<LogLine>> lines;
  std::string expected;
  for (int i = 0; i < 40; ++i) {
    lines.push_back(std::make_unique<LogLine>("a.cpp", i, Severity::Info));
    lines.back()->stream() << "line " << i;
  }
  // The lines end in reverse, so the file must run from 39 down to 0: a line takes its place when
  // it is destroyed, not when it is created.
  for (int i = 39; i >= 0; --i) {
    lines[i].reset();
    expected += std::string(kStamp) + "INFO:a.cpp(" + std::to_string(i) + ")] line " + std::to_string(i) + "\n";
  }
  EXPECT_EQ(fake.files[kExeLog], expected);
}

// "[Y/MM/DD hh:mm:ss:" of a local time.
std::string StampOf(const std::tm& t) {
  // Ample for the times used here, since DerivedTime only gives years from 2000 to 2099; snprintf
  // would cut a longer text rather than overrun the array.
  char text[64];
  std::snprintf(text, sizeof text, "[%d/%02d/%02d %02d:%02d:%02d:", 1900 + t.tm_year, t.tm_mon + 1, t.tm_mday,
                t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

// Lines are stamped by the second the clock reads; only a second unlike the last
// one stamped is converted, and a failed reading or conversion stamps the zero
// time without being kept.
TEST(LogStatement, TimeStampConvertsOnlyANewSecond) {
  constexpr std::int64_t kSecond = 1709352306;
  // An all-zero std::tm reads [1900/01/00 00:00:00: because the year counts from 1900 and the
  // month from 0.
  const std::string zero = StampOf(std::tm{});
  struct Step {
    const char* name;
    std::int64_t seconds;
    bool clock_fails;
    bool conversion_fails;
    // Returning to kSecond in the fifth step raises the count to 3, so only the last second is
    // remembered. An unreadable clock asks for no conversion, hence 3 again. The failed conversion
    // counts as 4, and the same second has to be converted once more for 5.
    int conversions;  // so far
    bool zero_stamp;
  } steps[] = {
      {"first line", kSecond, false, false, 1, false},
      {"same second", kSecond, false, false, 1, false},
      {"next second", kSecond + 1, false, false, 2, false},
      {"same again", kSecond + 1, false, false, 2, false},
      {"an earlier second", kSecond, false, false, 3, false},
      {"clock unreadable", kSecond + 7, true, false, 3, true},
      {"conversion fails", kSecond + 8, false, true, 4, true},
      {"failed conversion is not kept", kSecond + 8, false, false, 5, false},
      {"kept after all", kSecond + 8, false, false, 5, false},
  };
  FakeLogSystem fake;
  // Makes each stamp depend on its second; with the fixed `time`, a stale stamp would look the
  // same as a new one.
  fake.derive_time = true;
  std::size_t read = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    fake.seconds = step.seconds;
    fake.clock_fails = step.clock_fails;
    fake.conversion_fails = step.conversion_fails;
    MIREL_LOG(Severity::Info, "a.cpp", 1) << "x";
    // `read` is the length of the file after the earlier steps, so the substring holds just the
    // line this step added.
    const std::string line = fake.files[kExeLog].substr(read);
    read += line.size();
    EXPECT_EQ(line, (step.zero_stamp ? zero : StampOf(FakeLogSystem::DerivedTime(step.seconds))) + "INFO:a.cpp(1)] x\n");
    EXPECT_EQ(fake.conversions, step.conversions);
  }
}

// Leaves a trace when an operand is evaluated, which the statement's output alone could not show
// for a dropped line.
int Touch(int* evaluated) { return ++*evaluated; }

TEST(LogStatement, BelowMinimumEvaluatesNothing) {
  struct Case {
    const char* name;
    std::int32_t severity;
  } cases[] = {{"verbose one", -1}, {"lowest value", INT32_MIN}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeLogSystem fake;
    int evaluated = 0;
    // A dropped statement must skip its operands and also the clock, path and file calls, so its
    // cost stays at the severity check.
    MIREL_LOG(static_cast<Severity>(c.severity), "x.cpp", 1) << Touch(&evaluated) << mirel::WideText(u"wide");
    EXPECT_EQ(evaluated, 0);
    EXPECT_EQ(fake.platform_calls, 0);
  }
}

TEST(LogFile, OpensBesideExecutableElseInCurrentDirectory) {
  // 284 characters, too long for a 260-character buffer. The last backslash lies within the first
  // 260, so a facility that failed to notice the cut would still find a folder and `opens` would
  // show a try there.
  const std::u16string cut_exe = u"C:\\" + std::u16string(240, u'a') + u"\\" + std::u16string(40, u'b');
  // Exactly 260 characters, the longest current directory that is accepted here; one reported as
  // 261 is turned down below. Its log path of 270 characters must still be opened.
  const std::u16string full_cwd = u"E:\\" + std::u16string(257, u'c');
  struct Case {
    const char* name;
    std::function<void(FakeLogSystem&)> script;
    std::vector<std::u16string> opens;
    std::u16string file;  // where the line lands; empty: nowhere
  } cases[] = {
      {"beside the executable", [](FakeLogSystem&) {}, {kExeLog}, kExeLog},
      {"executable folder blocked", [](FakeLogSystem& f) { f.blocked = {kExeLog}; }, {kExeLog, kCwdLog},
       kCwdLog},
      {"executable path unreadable", [](FakeLogSystem& f) { f.exe_result = mirel_test::kReadFails; },
       {kCwdLog}, kCwdLog},
      {"executable path cut",
       [&](FakeLogSystem& f) {
         f.exe = cut_exe;
         // Windows reports a cut module path by returning the full buffer size, so the facility
         // has to treat 260 as a failure and go on to the current directory.
         f.exe_result = 260;
       },
       {kCwdLog}, kCwdLog},
      {"current directory at a drive root",
       [](FakeLogSystem& f) {
         f.blocked = {kExeLog};
         f.cwd = u"C:\\";
       },
       {kExeLog, u"C:\\debug.log"}, u"C:\\debug.log"},
      {"current directory filling the buffer",
       [&](FakeLogSystem& f) {
         f.blocked = {kExeLog};
         f.cwd = full_cwd;
       },
       {kExeLog, full_cwd + u"\\debug.log"}, full_cwd + u"\\debug.log"},
      {"both blocked", [](FakeLogSystem& f) { f.blocked = {kExeLog, kCwdLog}; }, {kExeLog, kCwdLog}, u""},
      {"current directory unreadable",
       [](FakeLogSystem& f) {
         f.blocked = {kExeLog};
         f.cwd_result = mirel_test::kReadFails;
       },
       {kExeLog}, u""},
      {"current directory too long",
       [](FakeLogSystem& f) {
         f.blocked = {kExeLog};
         // The fake still copies the short default `cwd` but reports 261. Windows returns the
         // needed size in this way when the buffer is too small, so the result has to be judged
         // before the buffer is used.
         f.cwd_result = 261;
       },
       {kExeLog}, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeLogSystem fake;
    c.script(fake);
    // Set after the script and directly before the statement, so that whatever is read afterwards
    // comes from logging alone.
    mirel::platform::SetLastErrorCode(kCallerError);
    MIREL_LOG(Severity::Error, "probe.cpp", 3) << "line";
    // Read before the other expectations, so that nothing else has a chance to change the code
    // first.
    EXPECT_EQ(mirel::platform::GetLastErrorCode(), kCallerError);
    EXPECT_EQ(fake.opens, c.opens);
    const std::string line = std::string(kStamp) + "ERROR:probe.cpp(3)] line\n";
    // Standard error gets the line in every case, even when no file could be opened.
    EXPECT_EQ(fake.standard_error, line);
    // Counted before the map is indexed below, because operator[] would create a missing entry and
    // make the count wrong.
    EXPECT_EQ(fake.files.size(), c.file.empty() ? 0u : 1u);
    if (!c.file.empty()) {
      EXPECT_EQ(fake.files[c.file], line);
      // A later line goes to the same open file: nothing is opened or tried again.
      MIREL_LOG(Severity::Info, "probe.cpp", 4) << "later";
      EXPECT_EQ(fake.opens, c.opens);
      EXPECT_EQ(fake.files[c.file], line + kStamp + "INFO:probe.cpp(4)] later\n");
    }
  }
}

// The first statement fails at both places, then the block is lifted. Later lines must open only
// the path stored last and then keep using that file.
TEST(LogFile, RetriesFromStoredPathAndKeepsTheOpenFile) {
  FakeLogSystem fake;
  fake.blocked = {kExeLog, kCwdLog};
  MIREL_LOG(Severity::Info, "a.cpp", 1) << "lost";
  EXPECT_EQ(fake.opens, (std::vector<std::u16string>{kExeLog, kCwdLog}));

  // The fallback replaced the stored path: the executable's folder is not tried again.
  fake.blocked = {};
  // Drops the two failed tries from the record, so the next check sees only what the later lines
  // open.
  fake.opens.clear();
  MIREL_LOG(Severity::Info, "a.cpp", 2) << "kept";
  MIREL_LOG(Severity::Info, "a.cpp", 3) << "also kept";
  EXPECT_EQ(fake.opens, std::vector<std::u16string>{kCwdLog});
  EXPECT_EQ(fake.files.size(), 1u);
  // The line logged while both paths were blocked is gone for good: it is not held back and
  // written once a file opens.
  EXPECT_EQ(fake.files[kCwdLog], std::string(kStamp) + "INFO:a.cpp(2)] kept\n" + kStamp + "INFO:a.cpp(3)] also kept\n");
}

// A line never begins where a torn one ended (a short write, or a file left
// mid-line by an earlier process), and every whole line keeps its bytes.
TEST(LogFile, ALineAfterATornOneStartsOnItsOwn) {
  const std::string a = std::string(kStamp) + "INFO:p.cpp(1)] a\n";
  const std::string b = std::string(kStamp) + "INFO:p.cpp(2)] b\n";
  const struct {
    const char* name;
    // Put in the fake before the first statement, which is the one that opens the file and can
    // find it ending inside a line.
    std::string before;                  // the file as the process finds it
    // With room for 10 bytes the file gets [2024/03/0 and the next line has to start with a line
    // feed of its own. With room for 0 nothing was torn, so no extra line feed may appear after
    // old.
    std::optional<std::size_t> room;     // what the disk takes of the first line
    // Zero leaves the torn text as it was, and one lets just the separating line feed through. In
    // both cases the second line's own text is lost.
    std::optional<std::size_t> room_b;   // and then of the second
    std::string after;
  } cases[] = {
      {"whole lines", "", std::nullopt, std::nullopt, a + b},
      {"a file ending in a line feed", "old\n", std::nullopt, std::nullopt, "old\n" + a + b},
      {"a file ending inside a line", "[2024/03/02 04:05:06:INFO:mi", std::nullopt, std::nullopt,
       "[2024/03/02 04:05:06:INFO:mi\n" + a + b},
      {"a short write", "", 10, std::nullopt, a.substr(0, 10) + "\n" + b},
      {"a write of nothing", "old\n", 0, std::nullopt, "old\n" + b},
      {"the line feed itself not written", "", 10, 0, a.substr(0, 10)},
      {"only the line feed written", "", 10, 1, a.substr(0, 10) + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeLogSystem fake;
    if (!c.before.empty()) fake.files[kExeLog] = c.before;
    fake.room = c.room;
    MIREL_LOG(Severity::Info, "p.cpp", 1) << "a";
    // Assigned afresh because the fake's WriteFile counts `room` down as it writes; nullopt lifts
    // the limit altogether.
    fake.room = c.room_b;
    MIREL_LOG(Severity::Info, "p.cpp", 2) << "b";
    EXPECT_EQ(fake.files[kExeLog], c.after);
  }
}

TEST(LogStatement, OutOfMemoryInAnOperandStaysInTheStatement) {
  FakeLogSystem fake;
  const std::string long_text(300, 'x');
  // Longer than an adapter name, so its conversion needs the heap.
  const std::u16string long_wide = u"GeForce \u00e9 " + std::u16string(200, u'\u00e9');
  std::size_t failures = 0;
  // Each pass fails a later allocation, the first, then the second and so on, until a pass makes
  // fewer than n of them and nothing fails. That covers every allocation the operands make without
  // knowing their number.
  for (std::size_t n = 1;; ++n) {
    SCOPED_TRACE(n);
    bool failed = false;
    mirel::platform::SetLastErrorCode(kCallerError);
    {
      LogLine line("probe.cpp", 5, Severity::Error);
      // Armed only once the LogLine exists, so the failure falls on the operands and not on the
      // setting up of the line.
      mirel_test::FailNthAllocation(n);
      EXPECT_NO_THROW(line.stream() << "adapter " << mirel::WideText(long_wide.c_str()) << long_text);
      failed = mirel_test::AllocationFailed();
      // Disarmed before the block ends, because the fake's own strings and lists allocate when the
      // line is written, and a failure there would say nothing about the operands.
      mirel_test::FailNthAllocation(0);
    }
    // Checked outside the block, so it also covers the calls made while the line is written.
    EXPECT_EQ(mirel::platform::GetLastErrorCode(), kCallerError);
    if (!failed) break;
    ++failures;
  }
  // Without this the test would pass even if no operand ever touched the heap.
  EXPECT_GT(failures, 0u);
}

// A line of the module's length needs no heap, a longer one gives back what it
// took: the facility keeps no memory from line to line (a host that unloads the
// module keeps its memory flat). The calls here allocate nothing themselves.
std::size_t g_written = 0;

TEST(LogStatement, KeepsNoMemoryBetweenLines) {
  // Copies the system table and replaces only the path and file entries, so the clock and the time
  // conversion stay real. FakeLogSystem would not do here, since its strings and lists allocate.
  mirel::LogPlatform platform = mirel::kSystemLogPlatform;
  platform.executable_path = [](char16_t* buffer, std::uint32_t) -> std::uint32_t {
    std::char_traits<char16_t>::copy(buffer, u"C:\\h.exe", 8);
    return 8;
  };
  // Any non-null pointer will do as a handle, since write_file below ignores it.
  platform.open_append = [](const char16_t*) -> mirel::LogHandle { return &g_written; };
  platform.ends_mid_line = [](const char16_t*) { return false; };
  platform.write_file = [](mirel::LogHandle, const char*, std::size_t count) {
    g_written += count;
    return count;
  };
  mirel::ScopedProcessLog log(platform);
  // 18 + 128 = 146 bytes of operand, which together with the prefix must fit the line without the
  // heap.
  const std::string adapter = "EnumAdapters name:" + std::string(128, 'n');
  const std::string longer(2000, 'x');
  const struct {
    const char* name;
    // A reference, so the strings above have to outlive the table.
    const std::string& text;
    bool heap;
  } cases[] = {{"an adapter's line", adapter, false}, {"a longer line", longer, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The balance before the statement; the last check of the loop wants it unchanged, so a longer
    // line must free all it took.
    const long live = mirel_test::LiveAllocations();
    g_written = 0;
    // Armed so far off that it never fires: it only counts.
    mirel_test::FailNthAllocation(std::numeric_limits<std::size_t>::max());
    MIREL_LOG(Severity::Info, "a.cpp", 2) << c.text;
    // Taken straight after the statement, ahead of the expectations, whose own allocations could
    // blur the count.
    const std::size_t allocations = mirel_test::AllocationsSinceArm();
    mirel_test::FailNthAllocation(0);
    // The prefix and the line feed come on top of the operand, so more bytes than the text must
    // arrive. This also shows that the line was not dropped, which would allocate nothing as well.
    EXPECT_GT(g_written, c.text.size());
    EXPECT_EQ(allocations > 0, c.heap);
    EXPECT_EQ(mirel_test::LiveAllocations(), live);
  }
}

// Eight threads log their first line together while opening is slow. There must be one open, and
// all 800 lines must arrive whole and once each.
TEST(LogThreads, FirstLinesAtOnceOpenOnceAndLoseNothing) {
  constexpr int kThreads = 8;
  constexpr int kLines = 100;
  FakeLogSystem fake;
  fake.open_delay = std::chrono::milliseconds(20);  // widens the window for a second open
  std::atomic<int> waiting{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // `t` is captured by value, as the loop goes on changing it. `waiting` is shared: each thread
    // counts itself off and spins until it reads 0, so that none starts before all are running.
    threads.emplace_back([t, &waiting] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      for (int i = 0; i < kLines; ++i) MIREL_LOG(Severity::Info, "worker.cpp", 9) << "thread " << t << " line " << i;
    });
  }
  // After the joins no thread logs any more, so the fake's record can be read without its mutex.
  for (std::thread& thread : threads) thread.join();

  EXPECT_EQ(fake.opens, std::vector<std::u16string>{kExeLog});
  std::set<std::string> seen;
  std::istringstream file(fake.files[kExeLog]);
  const std::string head = std::string(kStamp) + "INFO:worker.cpp(9)] thread ";
  for (std::string line; std::getline(file, line);) {
    // Two lines mixed together would break the expected beginning of at least one of them.
    ASSERT_EQ(line.compare(0, head.size(), head), 0) << line;
    // insert() reports false for a text already present, so a line written twice fails here, and
    // the size check below finds any that are missing.
    EXPECT_TRUE(seen.insert(line.substr(head.size())).second) << line;
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
}

// Threads that read different seconds at once keep taking the stamp entry from
// one another: every line must still carry its own second's stamp, whole.
TEST(LogThreads, LinesOfDifferentSecondsAtOnceEachGetTheirOwnStamp) {
  constexpr int kThreads = 8;
  constexpr int kLines = 400;
  constexpr std::int64_t kBase = 1709352306;
  FakeLogSystem fake;
  // Gives different seconds different stamps, so that one thread's stamp on another thread's line
  // can be seen.
  fake.derive_time = true;
  std::atomic<int> waiting{kThreads};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &waiting] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      // Thread 1 at i = 4 reads kBase + (1 + 1) % 5 + 3600, that is kBase + 3602. Even threads
      // stay within kBase to kBase + 4 and odd ones an hour later, so the entry keeps changing
      // between distant seconds.
      for (int i = 0; i < kLines; ++i) {
        // Runs of a few lines per second, out of step between threads.
        const std::int64_t second = kBase + (i / 3 + t) % 5 + (t % 2) * 3600;
        // Thread-local, and preferred by the fake's clock over `seconds`, so each thread moves its
        // own clock without disturbing the others.
        FakeLogSystem::thread_seconds = second;
        // The second is logged as the operand, so each line carries what is needed to work out the
        // stamp it should have.
        MIREL_LOG(Severity::Info, "worker.cpp", 9) << second;
      }
      FakeLogSystem::thread_seconds.reset();
    });
  }
  for (std::thread& thread : threads) thread.join();

  std::istringstream file(fake.files[kExeLog]);
  int lines = 0;
  for (std::string line; std::getline(file, line); ++lines) {
    // The operand is a plain number without spaces, so it starts right after the last space and
    // everything before it is the prefix.
    const std::size_t operand = line.rfind(' ') + 1;
    const std::int64_t second = std::stoll(line.substr(operand));
    // Compares the whole prefix, so a stamp put together from two threads' seconds fails as surely
    // as one that is simply another thread's.
    ASSERT_EQ(line.substr(0, operand),
              StampOf(FakeLogSystem::DerivedTime(second)) + "INFO:worker.cpp(9)] ");
  }
  EXPECT_EQ(lines, kThreads * kLines);
}

// The native stand-ins against real files, with the executable placed in a temporary folder.
std::u16string g_fake_exe;

// A free function reading a global, since a platform entry is a plain function pointer and cannot
// capture the path. It gives 0 when the path and its terminator do not both fit: 10 characters
// need a capacity of 11.
std::uint32_t TempExecutable(char16_t* buffer, std::uint32_t capacity) {
  if (g_fake_exe.size() >= capacity) return 0;
  g_fake_exe.copy(buffer, g_fake_exe.size());
  buffer[g_fake_exe.size()] = u'\0';
  return static_cast<std::uint32_t>(g_fake_exe.size());
}

TEST(NativeFiles, AppendsToAnExistingFile) {
  char dir_template[] = "/tmp/mirel_log_XXXXXX";
  // mkdtemp replaces the X's in the array itself, so it must be writable and is read only
  // afterwards. The test stops here on failure, because the later steps need the folder.
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  const std::string log = dir + "/debug.log";
  // The temporary stream closes at the end of this statement, so the old line is in the file
  // before the log opens it.
  std::ofstream(log, std::ios::binary) << "old line\n";
  std::u16string wide_dir = mirel::ConvertUtf8ToWide(dir.data(), dir.size());
  for (char16_t& c : wide_dir) {
    // The folder is cut at the last backslash only, so a path with slashes would not be cut at
    // all. The system's open has to accept this form, as the file is read back below by its slash
    // path.
    if (c == u'/') c = u'\\';
  }
  g_fake_exe = wide_dir + u"\\host.exe";

  mirel::LogPlatform platform = mirel::kSystemLogPlatform;
  platform.executable_path = &TempExecutable;
  // Keeps the error line out of the test's own output.
  platform.write_stderr = [](const char*, std::size_t) {};
  {
    // The inner block ends this log before the file is read back.
    mirel::ScopedProcessLog log(platform);
    MIREL_LOG(Severity::Info, "log_line_test.cpp", 1) << "first";
    MIREL_LOG(Severity::Error, "log_line_test.cpp", 2) << "second";
  }

  std::ifstream in(log, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The stamps come from the real clock, so only their shape can be checked. regex_match must
  // cover the whole text, and with the old line in front this shows that the file was added to and
  // not truncated.
  const std::regex shape(
      "old line\n"
      R"(\[\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}:INFO:log_line_test\.cpp\(1\)\] first)"
      "\n"
      R"(\[\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}:ERROR:log_line_test\.cpp\(2\)\] second)"
      "\n");
  EXPECT_TRUE(std::regex_match(text, shape)) << text;
  // The file goes first, since rmdir removes only an empty folder.
  unlink(log.c_str());
  rmdir(dir.c_str());
}

}  // namespace
