// The real DLL's log line: a host in one folder loads the DLL from another and runs
// the probe from a third as its current directory; "debug.log" must appear beside
// the host, be appended to on the next run, and hold bare-LF lines with no BOM.
#include <windows.h>

#include <regex>
#include <string>

#include "log_harness.h"
#include "wincheck.h"

namespace {

// Goes up two levels from the running copy: root\host\log_dll_test.exe gives root, then root\dlls.
// It holds only for the copy that main places in the host folder.
std::wstring DllFolder() { return logtest::FolderOf(logtest::FolderOf(logtest::ThisExe())) + L"\\dlls"; }

int RunAsHost() {
  const std::wstring dlls = DllFolder();
  SetDllDirectoryW(dlls.c_str());
  // The altered search path makes the loader look for the module's own dependencies beside the
  // module instead of beside the host, and it needs the full path given here.
  HMODULE dll =
      LoadLibraryExW((dlls + L"\\mirelplayer_wrapper.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!CHECK(dll != nullptr)) return wincheck::Finish("host");
  using Probe = bool(__cdecl*)(char*, bool*);
  auto probe = wincheck::GetExport<Probe>(dll, "GetDiscreteGraphicsInfo");
  if (CHECK(probe != nullptr)) {
    char name[501] = {};
    bool unsupported = false;
    // The result is ignored: the call is made for the log line it writes.
    probe(name, &unsupported);
  }
  FreeLibrary(dll);
  return wincheck::Finish("host");
}

// Takes every DLL beside the original test program, so the module arrives with the libraries it
// depends on. An empty match fails the check, since the host could then load nothing.
void CopyDlls(const std::wstring& from, const std::wstring& to) {
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((from + L"\\*.dll").c_str(), &entry);
  if (!CHECK(find != INVALID_HANDLE_VALUE)) return;
  do {
    CHECK(CopyFileW((from + L"\\" + entry.cFileName).c_str(), (to + L"\\" + entry.cFileName).c_str(), FALSE));
  } while (FindNextFileW(find, &entry));
  FindClose(find);
}

}  // namespace

int main(int argc, char**) {
  if (argc > 1) return RunAsHost();

  const std::wstring root = logtest::FreshFolder(L"mirel_log_dll");
  const std::wstring host = root + L"\\host", dlls = root + L"\\dlls", cwd = root + L"\\cwd";
  for (const std::wstring& dir : {host, dlls, cwd}) CreateDirectoryW(dir.c_str(), nullptr);
  const std::wstring exe = host + L"\\log_dll_test.exe";
  if (!CHECK(CopyFileW(logtest::ThisExe().c_str(), exe.c_str(), FALSE))) return wincheck::Finish("log_dll_test");
  CopyDlls(logtest::FolderOf(logtest::ThisExe()), dlls);

  // Date and time stay open because the DLL stamps its lines with the real clock. The source name
  // and the number 159 are fixed, so a change to either in the logged prefix must be made here
  // too.
  const std::regex start(R"(\[\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}:INFO:mirelplayer_wrapper\.cpp\(159\)\] )"
                         R"(GetDiscreteGraphicsInfo start)"
                         "\n");
  const std::wstring log = host + L"\\debug.log";

  CHECK(logtest::RunChild(exe, L"host", cwd, root).exit_code == 0);
  const std::string first = logtest::ReadBytes(log);
  std::smatch found;
  CHECK(std::regex_search(first, found, start) && found.position(0) == 0);  // first bytes: no BOM, no header
  CHECK(first.find('\r') == std::string::npos);
  CHECK(!first.empty() && first.back() == '\n');
  CHECK(!logtest::Exists(dlls + L"\\debug.log"));
  CHECK(!logtest::Exists(cwd + L"\\debug.log"));

  // The log is left in place between the two runs, so this one has to append.
  CHECK(logtest::RunChild(exe, L"host", cwd, root).exit_code == 0);
  const std::string second = logtest::ReadBytes(log);
  CHECK(second.size() > first.size());
  // The old bytes must survive unchanged, and the new part must begin with its own start line,
  // with nothing in between.
  CHECK_EQ_STR(second.substr(0, first.size()), first);
  const std::string appended = second.substr(first.size());
  CHECK(std::regex_search(appended, found, start) && found.position(0) == 0);

  logtest::RemoveTree(root);
  return wincheck::Finish("log_dll_test");
}
