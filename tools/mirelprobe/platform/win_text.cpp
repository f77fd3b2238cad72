/*
 * Converts text between UTF-8 and the system's UTF-16, words Win32 error codes and finds the
 * program's own folder. The pointer casts rely on wchar_t being 16 bits wide, as it is on Windows.
 */
#include "win_text.h"

#include <cwchar>

#include "core_interface.h"

namespace mirelprobe {

std::string Utf8(const wchar_t* text) {
  return mirel::ConvertWideToUtf8(reinterpret_cast<const char16_t*>(text), std::wcslen(text));
}

std::string Utf8(const std::wstring& text) {
  // The length is passed along, so a NUL inside the text does not end it as it does in the pointer
  // overload.
  return mirel::ConvertWideToUtf8(reinterpret_cast<const char16_t*>(text.data()), text.size());
}

std::wstring Wide(const std::string& utf8) {
  const std::u16string wide = mirel::ConvertUtf8ToWide(utf8.data(), utf8.size());
  return std::wstring(wide.begin(), wide.end());
}

std::string SystemMessage(DWORD code) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system stores a new buffer's address in text, hence the cast of its
  // address; LocalFree must release it.
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = n && text ? Utf8(text) : std::string();
  if (text) LocalFree(text);
  // System messages end in a line break, which would split the one-line error.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
    message.pop_back();
  }
  return "error " + std::to_string(code) + (message.empty() ? "" : ": " + message);
}

std::wstring ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    // A result equal to the buffer's size means the path was cut off, so the buffer doubles (260,
    // then 520) until the path fits.
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t slash = path.find_last_of(L"\\/");
  // The slash itself is kept: "C:\tools\probe.exe" has its last one at index 8 and is cut to 9
  // characters, "C:\tools\".
  path.resize(slash == std::wstring::npos ? 0 : slash + 1);
  return path;
}

}  // namespace mirelprobe
