/*
 * Runs the DLL that lies beside the program and gathers what is needed to explain its answer.
 * RunLive loads it, hands over the keyword text if there is one, asks for the verdict and then
 * enumerates the adapters in this process; ok is set only when all of that is done. The rest gives
 * the program UTF-8 arguments and an output that passes bytes through unchanged.
 */
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "diagnostics/text_convert.h"
#include "gpu/dxgi_enumeration.h"
#include "gpu/windows_version.h"
#include "live.h"

namespace mirelprobe {

namespace {

using GetDiscreteGraphicsInfoFn = bool(__cdecl*)(char*, bool*);
using UpdateUnsupportVgaFn = void(__cdecl*)(const char*);

// wchar_t has 16 bits on Windows, so the text can be read as UTF-16 units directly.
std::string Utf8(const wchar_t* text) {
  return mirel::ConvertWideToUtf8(reinterpret_cast<const char16_t*>(text), std::wcslen(text));
}

// FormatMessageW allocates the text, which is why it is released with LocalFree. System messages
// end in a line break, which is cut off so that the text fits inside a sentence; a code without a
// message gives only "error" and its number.
std::string SystemMessage(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = n && text ? Utf8(text) : std::string();
  if (text) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
    message.pop_back();
  }
  return "error " + std::to_string(code) + (message.empty() ? "" : ": " + message);
}

// The DLL that sits beside this program, not one found on the search path.
std::wstring DllBesideProgram() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    // A result as large as the buffer means the path was cut, so the buffer doubles, from 260 to
    // 520 and on, until the path fits with its NUL.
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.find_last_of(L"\\/");
  path.resize(slash == std::wstring::npos ? 0 : slash + 1);
  return path + L"mirelplayer_wrapper.dll";
}

// Owns one load of a module and accepts null for a load that failed. It cannot be copied, because
// two owners would release the same load twice.
class Library {
 public:
  explicit Library(HMODULE module) : module_(module) {}
  ~Library() {
    if (module_) FreeLibrary(module_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  HMODULE get() const { return module_; }

 private:
  HMODULE module_;
};

// The step through void (*)() keeps compilers from warning about a cast between unlike function
// types. A missing export stays null, and the caller must test for it.
template <class F>
F Export(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

const char* InterfaceName(const GUID& id) {
  if (mirel::SameGuid(id, mirel::IID_IDXGIFactory1)) return "IDXGIFactory1";
  if (mirel::SameGuid(id, mirel::IID_IDXGIFactory2)) return "IDXGIFactory2";
  return "";
}

// The same enumeration the probe runs, without its log lines (the DLL writes its own).
Machine Enumerate() {
  Machine m;
  mirel::EnumerationReport report;
  try {
    const auto& factoryInterface = mirel::FactoryInterfaceFor(mirel::CurrentWindowsVersion());
    m.factoryInterface = InterfaceName(factoryInterface);
    mirel::EnumerateAdapters(factoryInterface, report, mirel::EnumerationLog::Off);
  } catch (...) {
    // Whatever was recorded before the exception is not passed on: the switch below only marks the
    // machine as interrupted.
    report.outcome = mirel::EnumerationOutcome::Interrupted;
  }
  switch (report.outcome) {
    case mirel::EnumerationOutcome::FactoryFailed:
      m.factoryFailed = true;
      m.factoryHr = report.factoryResult;
      break;
    case mirel::EnumerationOutcome::Interrupted:
      m.exception = true;
      break;
    case mirel::EnumerationOutcome::Completed:
      m.adapters = std::move(report.records);
      m.descFailures = std::move(report.descFailures);
      m.hasEndResult = true;
      m.endResult = report.endResult;
      break;
  }
  return m;
}

}  // namespace

bool LiveSupported() { return true; }

LiveRun RunLive(const std::string* keywordText) {
  LiveRun run;
  const std::wstring path = DllBesideProgram();
  run.dllPath = Utf8(path.c_str());
  // Its imports (MirelPlayer.dll) are looked up in its own folder too.
  Library dll(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  if (!dll.get()) {
    run.error = "cannot load " + run.dllPath + " (" + SystemMessage(GetLastError()) + ")";
    return run;
  }
  const auto probe = Export<GetDiscreteGraphicsInfoFn>(dll.get(), "GetDiscreteGraphicsInfo");
  const auto update = Export<UpdateUnsupportVgaFn>(dll.get(), "UpdateUnsupportVGA");
  // The update export is required only when there is a text to pass, so without one its absence
  // does not stop the run.
  if (!probe || (keywordText && !update)) {
    run.error = run.dllPath + " has no export " + (probe ? "UpdateUnsupportVGA" : "GetDiscreteGraphicsInfo");
    return run;
  }
  // Has to come before the probe, so that the verdict is reached with this list.
  if (keywordText) update(keywordText->c_str());

  // Zero-filled and longer than the 500 bytes the DLL may write: the name ends at the first NUL.
  char name[512] = {};
  bool unsupported = false;
  run.verdict.discrete = probe(name, &unsupported);
  run.verdict.unsupported = unsupported;
  // strnlen stops at the end of the buffer even if no NUL is found in it.
  run.verdict.name.assign(name, strnlen(name, sizeof name));
  run.verdict.nameWritten = !run.verdict.name.empty();

  run.machine = Enumerate();
  run.ok = true;
  return run;
}

// Ignores the arguments of main, which come in the ANSI code page, and splits the wide command
// line instead, so that any file name survives. Item 0 is the program. If the split fails, items
// is null and the list stays empty.
std::vector<std::string> CommandLineArgs(int, char**) {
  struct Argv {
    wchar_t** items;
    ~Argv() {
      if (items) LocalFree(items);
    }
  };
  std::vector<std::string> args;
  int count = 0;
  const Argv wide{CommandLineToArgvW(GetCommandLineW(), &count)};
  for (int i = 1; wide.items && i < count; ++i) args.push_back(Utf8(wide.items[i]));
  return args;
}

namespace {
// Global because a handler given to atexit takes no arguments.
UINT g_consoleCodePage = 0;
void RestoreConsoleCodePage() { SetConsoleOutputCP(g_consoleCodePage); }
}  // namespace

void PrepareOutput() {
  // UTF-8 for this run only: the console keeps its code page after the program ends.
  g_consoleCodePage = GetConsoleOutputCP();
  // A code page of 0 means there is no console to change. The handler is registered only after a
  // change that worked, so a console left alone is not touched at exit.
  if (g_consoleCodePage != 0 && g_consoleCodePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
    std::atexit(RestoreConsoleCodePage);
  }
  // In text mode every \n would go out as \r\n, and the output would differ from the bytes the
  // program wrote.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace mirelprobe
