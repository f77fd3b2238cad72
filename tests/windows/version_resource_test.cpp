// The version resources of the shipped images (the DLL and mirelprobe.exe) as
// Explorer, installers and crash reporters read them (version.dll), against the
// public header's version macros, the maker and copyright the build was given and
// the commit it was built from.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "build_info.h"
#include "mirelplayer_wrapper_version.h"
#include "wincheck.h"

namespace {

// Null gives an empty string and each unit from 0x80 up becomes one '?', so the texts compared and
// printed here are plain ASCII.
std::string Narrow(const wchar_t* text) {
  std::string out;
  for (; text && *text; ++text) out.push_back(*text < 0x80 ? static_cast<char>(*text) : '?');
  return out;
}

// `file` serves twice: it is appended to the folder to find the image, and it is the
// OriginalFilename the resource must carry.
struct Image {
  const wchar_t* file;
  DWORD type;
  const char* description;
};

void CheckImage(const std::wstring& folder, const Image& image) {
  const std::wstring path = folder + image.file;
  std::printf("%s\n", Narrow(image.file).c_str());
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  // Zero means the file is missing or has no version resource. Returning ends this image only;
  // main still goes on to the next.
  if (!CHECK(size != 0)) return;
  std::vector<char> block(size);
  if (!CHECK(GetFileVersionInfoW(path.c_str(), 0, size, block.data()))) return;

  void* value = nullptr;
  UINT length = 0;
  // The root block is the fixed binary part. `value` points into `block`, so `block` must outlive
  // every use of it.
  if (CHECK(VerQueryValueW(block.data(), L"\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO))) {
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    // MAKELONG takes the low word first, hence minor before major: 2.5.1 gives ms 0x00020005 and
    // ls 0x00010000.
    const DWORD ms = MAKELONG(MIRELPLAYER_WRAPPER_VERSION_MINOR, MIRELPLAYER_WRAPPER_VERSION_MAJOR);
    const DWORD ls = MAKELONG(0, MIRELPLAYER_WRAPPER_VERSION_PATCH);
    CHECK(fixed->dwSignature == VS_FFI_SIGNATURE);
    CHECK(fixed->dwFileVersionMS == ms && fixed->dwFileVersionLS == ls);
    CHECK(fixed->dwProductVersionMS == ms && fixed->dwProductVersionLS == ls);
    CHECK(fixed->dwFileType == image.type);
    CHECK((fixed->dwFileFlags & fixed->dwFileFlagsMask) == 0);  // not a debug, pre-release or patched build
  }

  // The string table the resource itself names, as readers look it up.
  if (!CHECK(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length) && length >= 4)) return;
  // Two words, language then code page: 0x0409 and 0x04B0 give the prefix
  // \StringFileInfo\040904b0\, to which each key below is added.
  const WORD* translation = static_cast<const WORD*>(value);
  wchar_t table[64];
  std::swprintf(table, 64, L"\\StringFileInfo\\%04x%04x\\", translation[0], translation[1]);

  // Kept in a named local because the table below holds its c_str(); a temporary would be gone
  // before the loop reads it.
  const std::string file = Narrow(image.file);
  const struct {
    const wchar_t* key;
    const char* want;
  } strings[] = {
      {L"FileVersion", MIRELPLAYER_WRAPPER_VERSION_STRING},
      {L"ProductVersion", MIRELPLAYER_WRAPPER_VERSION_STRING},
      {L"FileDescription", image.description},
      {L"OriginalFilename", file.c_str()},
      {L"CompanyName", MIREL_COMPANY_NAME},
      {L"LegalCopyright", MIREL_LEGAL_COPYRIGHT},
      {L"Comments", MIREL_BUILD_COMMENTS},
  };
  for (const auto& s : strings) {
    const std::wstring key = table + std::wstring(s.key);
    // Cleared for each key, so that a failed lookup cannot pass on what the previous one left.
    value = nullptr;
    length = 0;
    const bool found = VerQueryValueW(block.data(), key.c_str(), &value, &length) && value && length > 0;
    if (!CHECK(found)) {
      std::printf("  missing: %s\n", Narrow(s.key).c_str());
      continue;
    }
    CHECK_EQ_STR(Narrow(static_cast<const wchar_t*>(value)), std::string(s.want));
  }
}

}  // namespace

int main() {
  // The string is the three numbers.
  char numbers[48];
  std::snprintf(numbers, sizeof numbers, "%d.%d.%d", MIRELPLAYER_WRAPPER_VERSION_MAJOR,
                MIRELPLAYER_WRAPPER_VERSION_MINOR, MIRELPLAYER_WRAPPER_VERSION_PATCH);
  // The string macro is defined apart from the numbers, so CheckImage relies on this when it
  // compares both.
  CHECK_EQ_STR(std::string(numbers), std::string(MIRELPLAYER_WRAPPER_VERSION_STRING));

  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring folder(self);
  // Keeps the trailing backslash, so a file name can be appended directly; the images are looked
  // for beside this program.
  folder = folder.substr(0, folder.find_last_of(L'\\') + 1);
  const Image images[] = {
      {L"mirelplayer_wrapper.dll", VFT_DLL, MIREL_DLL_DESCRIPTION},
      {L"mirelprobe.exe", VFT_APP, MIREL_PROBE_DESCRIPTION},
  };
  for (const auto& image : images) CheckImage(folder, image);
  return wincheck::Finish("version_resource_test");
}
