// Loads the real DLL as a host would: exports by name and by ordinal, the null
// handle verifier, and no file left behind by a load and an unload.
#include <windows.h>

#include <string>

#include "probe_support.h"
#include "wincheck.h"

namespace {

std::wstring ModuleDir() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring s(path);
  return s.substr(0, s.find_last_of(L'\\') + 1);
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

int Child() {
  const std::wstring dir = ModuleDir();
  wchar_t cwd[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, cwd);
  const std::wstring cwd_log = std::wstring(cwd) + L"\\debug.log";
  DeleteFileW((dir + L"debug.log").c_str());
  DeleteFileW(cwd_log.c_str());

  // Loaded and unloaded with no export called.
  HMODULE untouched = LoadLibraryW(L"mirelplayer_wrapper.dll");
  CHECK(untouched != nullptr);
  CHECK(untouched == nullptr || FreeLibrary(untouched));
  CHECK(!Exists(dir + L"debug.log"));
  CHECK(!Exists(cwd_log));

  for (int round = 0; round < 2; ++round) {
    HMODULE dll = LoadLibraryW(L"mirelplayer_wrapper.dll");
    if (!CHECK(dll != nullptr)) return wincheck::Finish("module_boundary_test");

    const char* names[] = {"CreateMirelPlayer", "DestoryMirelPlayer", "GetDiscreteGraphicsInfo",
                           "GetHandleVerifier", "UpdateUnsupportVGA"};
    for (int i = 0; i < 5; ++i) {
      FARPROC by_name = GetProcAddress(dll, names[i]);
      FARPROC by_ordinal = GetProcAddress(dll, MAKEINTRESOURCEA(i + 1));
      if (!CHECK(by_name != nullptr) || !CHECK(by_name == by_ordinal)) std::printf("  export %s\n", names[i]);
    }
    CHECK(GetProcAddress(dll, MAKEINTRESOURCEA(6)) == nullptr);
    CHECK(GetProcAddress(dll, "DestroyMirelPlayer") == nullptr);

    using Verifier = void*(__cdecl*)();
    auto verifier = wincheck::GetExport<Verifier>(dll, "GetHandleVerifier");
    if (verifier) {
      CHECK(verifier() == nullptr);
      CHECK(verifier() == nullptr);
    }
    CHECK(FreeLibrary(dll));
  }

  CHECK(!Exists(dir + L"debug.log"));
  CHECK(!Exists(cwd_log));
  return wincheck::Finish("module_boundary_test");
}

// The checks run in a copy of this program in a folder of its own, so that no
// other test's debug.log can stand where this one looks.
int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--child") == 0) return Child();
  probe::RunOptions options;
  options.withStandin = false;
  return probe::RunInFreshFolder(L"module-boundary", L"", options);
}
