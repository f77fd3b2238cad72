// The Windows side of the tool speaks UTF-8 inside and UTF-16 to the system.
#pragma once

#include <windows.h>

#include <string>

namespace mirelprobe {

std::string Utf8(const wchar_t* text);
std::string Utf8(const std::wstring& text);
std::wstring Wide(const std::string& utf8);

// "error N: the system's message", for a Win32 error code.
std::string SystemMessage(DWORD code);

// The folder of this program, with its trailing separator: the tool looks for the
// DLLs it examines there, not on the search path.
std::wstring ProgramFolder();

}  // namespace mirelprobe
