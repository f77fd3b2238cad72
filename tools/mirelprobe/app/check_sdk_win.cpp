#include <windows.h>

#include <memory>
#include <string>

#include "check_sdk.h"
#include "core_interface.h"
#include "win_text.h"

namespace mirelprobe {

namespace {

// Far more than any source object: the measurement sees past the reservation.
constexpr std::size_t kProbeBytes = 16 * 1024;

using Member = void(__attribute__((thiscall)) *)(void* self);
using SetUrl = void(__attribute__((thiscall)) *)(void* self, const char* url);

template <class F>
F Export(HMODULE module, const std::string& name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name.c_str())));
}

}  // namespace

std::string SdkBesideProgram() { return Utf8(ProgramFolder() + L"MirelPlayer.dll"); }

SourceUse MeasureUrlSource(const std::string& dllPath, const std::string& constructor, const std::string& setUrl,
                           const std::string& destructor) {
  SourceUse use;
  HMODULE module = LoadLibraryW(Wide(dllPath).c_str());
  if (!module) {
    use.problem = "the DLL does not load (error " + std::to_string(GetLastError()) + ")";
    return use;
  }
  const Member make = Export<Member>(module, constructor);
  const SetUrl set = Export<SetUrl>(module, setUrl);
  const Member destroy = Export<Member>(module, destructor);
  if (make && set && destroy) {
    std::unique_ptr<unsigned char[]> room(new unsigned char[kProbeBytes]);
    // Two fills, so a byte the SDK happens to write with the pattern still shows.
    for (const unsigned char fill : {0xA5, 0x5A}) {
      for (std::size_t i = 0; i < kProbeBytes; ++i) room[i] = fill;
      make(room.get());
      set(room.get(), "https://media.example/mirelprobe/check-sdk.mp4");
      destroy(room.get());
      std::size_t touched = kProbeBytes;
      while (touched > 0 && room[touched - 1] == fill) --touched;
      if (touched > use.bytes) use.bytes = touched;
    }
    use.measured = true;
  } else {
    use.problem = "the DLL does not give the source's entries by those names";
  }
  FreeLibrary(module);
  return use;
}

}  // namespace mirelprobe
