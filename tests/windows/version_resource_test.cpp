// The DLL's version resource as Explorer, installers and crash reporters read it
// (version.dll), against the public header's version macros and the description
// the build was given.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "mirelplayer_wrapper_version.h"
#include "wincheck.h"

namespace {

// Turns wide text into ASCII for comparing and printing: each unit from 0x80 up becomes '?', and a
// null pointer gives an empty string.
std::string Narrow(const wchar_t* text) {
  std::string out;
  for (; text && *text; ++text) out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
  return out;
}

}  // namespace

int main() {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring dll(self);
  // Takes the DLL from the folder of this program, whatever the current directory is. The + 1
  // keeps the backslash; with no backslash at all, npos + 1 wraps to 0 and only the file name is
  // left.
  dll = dll.substr(0, dll.find_last_of(L'\\') + 1) + L"mirelplayer_wrapper.dll";

  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(dll.c_str(), &ignored);
  // Nothing below can run without the resource. The failed check is already counted, so Finish
  // returns 1.
  if (!CHECK(size != 0)) return wincheck::Finish("version_resource_test");
  // VerQueryValueW hands back pointers into this buffer, so it must outlive every value read
  // below.
  std::vector<char> block(size);
  if (!CHECK(GetFileVersionInfoW(dll.c_str(), 0, size, block.data()))) return wincheck::Finish("version_resource_test");

  // The string is the three numbers.
  char numbers[48];
  std::snprintf(numbers, sizeof numbers, "%d.%d.%d", MIRELPLAYER_WRAPPER_VERSION_MAJOR,
                MIRELPLAYER_WRAPPER_VERSION_MINOR, MIRELPLAYER_WRAPPER_VERSION_PATCH);
  CHECK_EQ_STR(std::string(numbers), std::string(MIRELPLAYER_WRAPPER_VERSION_STRING));

  void* value = nullptr;
  UINT length = 0;
  if (CHECK(VerQueryValueW(block.data(), L"\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO))) {
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    // MAKELONG takes the low word first, so the major number lands in the high word. Version 1.2.3
    // gives ms 0x00010002 and ls 0x00030000, the fourth number being 0.
    const DWORD ms = MAKELONG(MIRELPLAYER_WRAPPER_VERSION_MINOR, MIRELPLAYER_WRAPPER_VERSION_MAJOR);
    const DWORD ls = MAKELONG(0, MIRELPLAYER_WRAPPER_VERSION_PATCH);
    CHECK(fixed->dwSignature == VS_FFI_SIGNATURE);
    CHECK(fixed->dwFileVersionMS == ms && fixed->dwFileVersionLS == ls);
    CHECK(fixed->dwProductVersionMS == ms && fixed->dwProductVersionLS == ls);
    CHECK(fixed->dwFileType == VFT_DLL);
    CHECK((fixed->dwFileFlags & fixed->dwFileFlagsMask) == 0);  // not a debug, pre-release or patched build
  }

  // The string table the resource itself names, as readers look it up.
  if (!CHECK(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length) && length >= 4)) {
    return wincheck::Finish("version_resource_test");
  }
  // The value is an array of language and code page pairs, two WORDs each, which is why at least 4
  // bytes are required. Only the first pair is used.
  const WORD* translation = static_cast<const WORD*>(value);
  wchar_t table[64];
  // The pair 0x0409, 0x04B0 gives \StringFileInfo\040904b0\, to which each key name is appended.
  std::swprintf(table, 64, L"\\StringFileInfo\\%04x%04x\\", translation[0], translation[1]);

  const struct {
    const wchar_t* key;
    const char* want;
  } strings[] = {
      {L"FileVersion", MIRELPLAYER_WRAPPER_VERSION_STRING},
      {L"ProductVersion", MIRELPLAYER_WRAPPER_VERSION_STRING},
      {L"FileDescription", MIREL_DESCRIPTION},
      {L"OriginalFilename", "mirelplayer_wrapper.dll"},
  };
  for (const auto& s : strings) {
    const std::wstring key = table + std::wstring(s.key);
    // Cleared for each key so that a failed lookup can't pass with the pointer and length of the
    // one before.
    value = nullptr;
    length = 0;
    const bool found = VerQueryValueW(block.data(), key.c_str(), &value, &length) && value && length > 0;
    if (!CHECK(found)) {
      std::printf("  missing: %s\n", Narrow(s.key).c_str());
      // Moves on to the next key, so one run reports each missing string.
      continue;
    }
    CHECK_EQ_STR(Narrow(static_cast<const wchar_t*>(value)), std::string(s.want));
  }
  return wincheck::Finish("version_resource_test");
}
