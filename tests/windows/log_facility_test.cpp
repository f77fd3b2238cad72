// The log facility with the real Windows calls: a copy of this program runs as a
// child in folders of its own and logs, through MIREL_LOG and through a facility
// of its own over the same calls with a fixed local time; the parent checks
// "debug.log" and the child's standard error.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <regex>
#include <set>
#include <string>

#include "diagnostics/log.h"
#include "diagnostics/log_facility.h"
#include "log_harness.h"
#include "system_log_platform.h"
#include "wincheck.h"

namespace {

using mirel::Severity;

// An arbitrary last-error value set before logging. Finding it afterwards shows that the file
// calls made for the line did not leak their own error code to the caller.
constexpr DWORD kCallerError = 0xBEEF;
constexpr int kThreads = 8;
constexpr int kLinesPerThread = 200;

// ---- child side ----

bool FixedTime(std::int64_t, std::tm* out) {
  *out = std::tm{};
  // tm_year counts from 1900 and tm_mon from 0, so these fields read 2024/03/02 04:05:06, the
  // stamp that Line() and CheckThreads expect. Change them together.
  out->tm_year = 2024 - 1900;
  out->tm_mon = 2;
  out->tm_mday = 2;
  out->tm_hour = 4;
  out->tm_min = 5;
  out->tm_sec = 6;
  return true;
}

// Raised by several threads at once, hence the interlocked increment; read only after all the
// threads have ended.
LONG g_opens = 0;

mirel::LogHandle CountedSlowOpen(const char16_t* path) {
  InterlockedIncrement(&g_opens);
  Sleep(20);  // widens the window for a second open
  return mirel::kSystemLogPlatform.open_append(path);
}

// The Windows calls but a fixed local time and, for the threads, counted opens.
mirel::LogPlatform g_platform = mirel::kSystemLogPlatform;
mirel::LogFacility g_log(g_platform);

// Alters g_platform after g_log was built from it. Call it before the first line goes to g_log,
// and before any thread starts, as nothing here locks the table.
void UseFixedClock(bool count_opens) {
  g_platform.local_time_at = &FixedTime;
  if (count_opens) g_platform.open_append = &CountedSlowOpen;
}

// A line of g_log, as MIREL_LOG makes one of the process's log.
mirel::LogLine Log(Severity severity, const char* file, int line) { return mirel::LogLine(g_log, file, line, severity); }

HANDLE g_start = nullptr;

// The thread's number travels in the pointer argument itself, so there is no storage to keep
// alive.
DWORD WINAPI LogLines(void* arg) {
  const int thread = static_cast<int>(reinterpret_cast<INT_PTR>(arg));
  WaitForSingleObject(g_start, INFINITE);
  for (int i = 0; i < kLinesPerThread; ++i) {
    Log(Severity::Info, "worker.cpp", 9).stream() << "thread " << thread << " line " << i;
  }
  return 0;
}

void LogFromThreads() {
  UseFixedClock(true);
  // A manual-reset event: one SetEvent releases all eight threads together, so their first lines
  // compete to open the file.
  g_start = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE threads[kThreads];
  for (int t = 0; t < kThreads; ++t) {
    threads[t] = CreateThread(nullptr, 0, &LogLines, reinterpret_cast<void*>(static_cast<INT_PTR>(t)), 0, nullptr);
  }
  SetEvent(g_start);
  WaitForMultipleObjects(kThreads, threads, TRUE, INFINITE);
  for (HANDLE thread : threads) CloseHandle(thread);
  CHECK(g_opens == 1);
}

// "[Y/MM/DD hh:mm:ss:" as _time64 and _localtime64_s give it for `now`.
std::string CrtStamp(__time64_t now) {
  std::tm local{};
  if (_localtime64_s(&local, &now) != 0) return "no local time";
  char text[64];
  std::snprintf(text, sizeof text, "[%d/%02d/%02d %02d:%02d:%02d:", 1900 + local.tm_year, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

// The clock the facility reads agrees with _time64 to the second, and a real line
// carries the stamp the C run-time gives for a second around it.
void CheckRealClock() {
  for (int i = 0; i < 2000; ++i) {
    const __time64_t before = _time64(nullptr);
    std::int64_t seconds = -1;
    const bool read = mirel::kSystemLogPlatform.clock_seconds(&seconds);
    const __time64_t after = _time64(nullptr);
    if (!CHECK(read && before <= seconds && seconds <= after)) break;
  }
  const std::wstring log = logtest::FolderOf(logtest::ThisExe()) + L"\\debug.log";
  const std::string old = logtest::ReadBytes(log);
  // Left inside a line, the file gets a line feed before the stamp.
  const std::size_t old_size = old.size() + (!old.empty() && old.back() != '\n' ? 1 : 0);
  const __time64_t before = _time64(nullptr);
  SetLastError(kCallerError);
  MIREL_LOG(Severity::Info, "C:\\src\\diagnostics\\log_facility_test.cpp", 10) << "real clock";
  CHECK(GetLastError() == kCallerError);
  const __time64_t after = _time64(nullptr);
  const std::string stamp = logtest::ReadBytes(log).substr(old_size, CrtStamp(before).size());
  CHECK(stamp == CrtStamp(before) || stamp == CrtStamp(after));
}

int RunAsChild(const std::string& mode) {
  // The host's choice: a binary standard error shows the bytes the facility wrote.
  _setmode(_fileno(stderr), _O_BINARY);
  // The real-clock line must come first: the parent matches it at the start of the file and
  // compares the rest byte for byte.
  if (mode == "lines") {
    CheckRealClock();
    UseFixedClock(false);
    SetLastError(kCallerError);
    Log(Severity::Info, "src/x/log_facility_test.cpp", 11).stream() << "wide " << mirel::WideText(u"Gr\u00e4fik \u20ac");
    CHECK(GetLastError() == kCallerError);
    // E_FAIL is 0x80004005, which prints as -2147467259 as a signed 32-bit long.
    Log(Severity::Error, "log_facility_test.cpp", 12).stream() << "hr:" << static_cast<long>(E_FAIL);
    CHECK(GetLastError() == kCallerError);
  } else if (mode == "fallback") {
    UseFixedClock(false);
    SetLastError(kCallerError);
    Log(Severity::Info, "f.cpp", 1).stream() << "in the current directory";
    CHECK(GetLastError() == kCallerError);
    Log(Severity::Info, "f.cpp", 2).stream() << "and the next line too";
  } else if (mode == "neither") {
    UseFixedClock(false);
    SetLastError(kCallerError);
    Log(Severity::Error, "f.cpp", 1).stream() << "nowhere";
    CHECK(GetLastError() == kCallerError);
    // Both places free again: the retry starts from the stored, current-directory path.
    const std::wstring exe_dir = logtest::FolderOf(logtest::ThisExe());
    CHECK(RemoveDirectoryW((exe_dir + L"\\debug.log").c_str()));
    // A relative path, so this removes the directory in the child's current folder.
    CHECK(RemoveDirectoryW(L"debug.log"));
    Log(Severity::Info, "f.cpp", 2).stream() << "second try";
  } else if (mode == "threads") {
    LogFromThreads();
  } else {
    CHECK(!"known child mode");
  }
  return wincheck::Finish(mode.c_str());
}

// ---- parent side ----

std::string Line(const char* severity, const char* file, int line, const std::string& text) {
  return std::string("[2024/03/02 04:05:06:") + severity + ":" + file + "(" + std::to_string(line) + ")] " + text +
         "\n";
}

struct Folders {
  std::wstring root, exe_dir, cwd, exe;
  std::wstring ExeLog() const { return exe_dir + L"\\debug.log"; }
  std::wstring CwdLog() const { return cwd + L"\\debug.log"; }
};

logtest::ChildRun Run(const Folders& f, const wchar_t* mode, const std::wstring& cwd) {
  logtest::ChildRun run = logtest::RunChild(f.exe, mode, cwd, f.root);
  CHECK(run.exit_code == 0);
  return run;
}

void CheckLinesAndAppend(const Folders& f) {
  const std::string wide = Line("INFO", "log_facility_test.cpp", 11, "wide Gr\xc3\xa4" "fik \xe2\x82\xac");
  const std::string error = Line("ERROR", "log_facility_test.cpp", 12, "hr:-2147467259");
  const std::regex shape(R"(\[\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}:INFO:log_facility_test\.cpp\(10\)\] real clock)"
                         "\n");

  logtest::ChildRun run = Run(f, L"lines", f.cwd);
  const std::string first = logtest::ReadBytes(f.ExeLog());
  std::smatch stamp;
  CHECK(std::regex_search(first, stamp, shape) && stamp.position(0) == 0);  // no byte-order mark, no header
  CHECK_EQ_STR(first.substr(stamp.length(0)), wide + error);
  CHECK(first.find('\r') == std::string::npos);
  CHECK_EQ_STR(run.standard_error, error);
  CHECK(!logtest::Exists(f.CwdLog()));

  Run(f, L"lines", f.cwd);
  const std::string second = logtest::ReadBytes(f.ExeLog());
  CHECK(second.size() == 2 * first.size());
  CHECK_EQ_STR(second.substr(0, first.size()), first);

  // A file an earlier process left inside a line: the first line starts on its own.
  const std::string torn = second + "[2024/03/02 04:05:06:INFO:mi";
  CHECK(logtest::WriteBytes(f.ExeLog(), torn));
  Run(f, L"lines", f.cwd);
  const std::string third = logtest::ReadBytes(f.ExeLog());
  CHECK(third.size() == torn.size() + 1 + first.size());
  CHECK_EQ_STR(third.substr(0, torn.size() + 2), torn + "\n[");
  CHECK_EQ_STR(third.substr(third.size() - wide.size() - error.size()), wide + error);
  DeleteFileW(f.ExeLog().c_str());
}

void CheckFallbacks(const Folders& f) {
  const std::string line =
      Line("INFO", "f.cpp", 1, "in the current directory") + Line("INFO", "f.cpp", 2, "and the next line too");
  // A directory named debug.log keeps a file of that name from being opened, which forces the
  // fallback.
  CHECK(CreateDirectoryW(f.ExeLog().c_str(), nullptr));

  Run(f, L"fallback", f.cwd);
  CHECK_EQ_STR(logtest::ReadBytes(f.CwdLog()), line);
  // The blocking directory is still there, so this asks for a file rather than for any entry.
  CHECK(!logtest::IsFile(f.ExeLog()));
  DeleteFileW(f.CwdLog().c_str());

  // A drive root gets a single backslash.
  DeleteFileW(L"C:\\debug.log");
  Run(f, L"fallback", L"C:\\");
  CHECK_EQ_STR(logtest::ReadBytes(L"C:\\debug.log"), line);
  DeleteFileW(L"C:\\debug.log");

  // The directory beside the program still stands, so now both places are blocked. The child
  // removes the two itself between its lines.
  CHECK(CreateDirectoryW(f.CwdLog().c_str(), nullptr));
  logtest::ChildRun run = Run(f, L"neither", f.cwd);
  CHECK_EQ_STR(run.standard_error, Line("ERROR", "f.cpp", 1, "nowhere"));
  CHECK_EQ_STR(logtest::ReadBytes(f.CwdLog()), Line("INFO", "f.cpp", 2, "second try"));
  // Confirms that the retry left the program's folder alone, and that the name is free for
  // CheckThreads.
  CHECK(!logtest::Exists(f.ExeLog()));
  DeleteFileW(f.CwdLog().c_str());
}

void CheckThreads(const Folders& f) {
  Run(f, L"threads", f.cwd);
  const std::string text = logtest::ReadBytes(f.ExeLog());
  const std::string head = "[2024/03/02 04:05:06:INFO:worker.cpp(9)] thread ";
  std::set<std::string> seen;
  int broken = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    // A line is broken if its prefix is wrong, as when two writes interleave, or if its text after
    // the prefix was already seen.
    if (line.compare(0, head.size(), head) != 0 || !seen.insert(line.substr(head.size())).second) {
      if (broken++ == 0) std::printf("  first broken line: \"%s\"\n", line.c_str());
    }
    at = end + 1;
  }
  CHECK(broken == 0);
  // 8 threads with 200 lines each make 1600 distinct texts; a lost line shows up as a smaller set.
  CHECK(seen.size() == static_cast<std::size_t>(kThreads * kLinesPerThread));
  // The loop accepts a last line without its newline, so that is checked here.
  CHECK(!text.empty() && text.back() == '\n');
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) return RunAsChild(argv[1]);

  Folders f;
  f.root = logtest::FreshFolder(L"mirel_log_facility");
  f.exe_dir = f.root + L"\\host";
  f.cwd = f.root + L"\\cwd";
  f.exe = f.exe_dir + L"\\log_facility_test.exe";
  CreateDirectoryW(f.exe_dir.c_str(), nullptr);
  CreateDirectoryW(f.cwd.c_str(), nullptr);
  if (!CHECK(CopyFileW(logtest::ThisExe().c_str(), f.exe.c_str(), FALSE))) return wincheck::Finish("log_facility_test");

  // The order matters: all three use the same log path beside the program, and each of the first
  // two leaves it free for the next.
  CheckLinesAndAppend(f);
  CheckFallbacks(f);
  CheckThreads(f);

  logtest::RemoveTree(f.root);
  return wincheck::Finish("log_facility_test");
}
