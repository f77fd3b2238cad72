#include <windows.h>

#include "diagnostics/text_convert.h"
#include "text_file.h"

namespace mirelprobe {

// Paths arrive as UTF-8 (converted from the wide command line), so open them wide.
std::FILE* OpenFile(const std::string& utf8Path, bool forWriting) {
  const std::u16string wide = mirel::ConvertUtf8ToWide(utf8Path.data(), utf8Path.size());
  return _wfopen(reinterpret_cast<const wchar_t*>(wide.c_str()), forWriting ? L"wb" : L"rb");
}

}  // namespace mirelprobe
