#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "check_sdk.h"
#include "core_interface.h"
#include "win_text.h"

namespace mirelprobe {

namespace {

// Room before the source, to see writes below its start; the source's address is
// page-aligned plus the alignment asked for, so aligned to it and to no more.
constexpr std::size_t kFrontBytes = 4096;
constexpr std::size_t kPage = 4096;

using Member = void(__attribute__((thiscall)) *)(void* self);
using SetUrl = void(__attribute__((thiscall)) *)(void* self, const char* url);

template <class F>
F Export(HMODULE module, const std::string& name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name.c_str())));
}

struct SourceCalls {
  Member make;
  SetUrl set;
  Member destroy;
  void* source;
  const char* url;
};

// The SDK's own sequence, as the wrapper's SetUrl runs it.
void RunSource(void* context) {
  const SourceCalls& calls = *static_cast<const SourceCalls*>(context);
  calls.make(calls.source);
  calls.set(calls.source, calls.url);
  calls.destroy(calls.source);
}

// After a fault the source is in an unknown state: it is left as it is.
void LeaveSource(void*) {}

std::string UrlOf(std::size_t bytes) {
  std::string url = "https://media.example/mirelprobe/check-sdk/";
  url.resize(bytes, 'u');
  return url;
}

}  // namespace

std::string SdkBesideProgram() { return Utf8(ProgramFolder() + L"MirelPlayer.dll"); }

SourceUse MeasureUrlSource(const std::string& dllPath, const std::string& constructor, const std::string& setUrl,
                           const std::string& destructor, const std::vector<std::size_t>& urlBytes,
                           std::size_t room, std::size_t alignment) {
  SourceUse use;
  HMODULE module = LoadLibraryW(Wide(dllPath).c_str());
  if (!module) {
    use.problem = "the DLL does not load (error " + std::to_string(GetLastError()) + ")";
    return use;
  }
  const Member make = Export<Member>(module, constructor);
  const SetUrl set = Export<SetUrl>(module, setUrl);
  const Member destroy = Export<Member>(module, destructor);
  if (!make || !set || !destroy) {
    use.problem = "the DLL does not give the source's entries by those names";
    FreeLibrary(module);
    return use;
  }
  std::size_t longest = 0;
  for (const std::size_t n : urlBytes) longest = n > longest ? n : longest;
  // Past the room by as much as the longest URL and more, so that a source that
  // keeps its text inline shows how far it went.
  const std::size_t span = room + longest + kPage;
  std::unique_ptr<unsigned char[]> memory(new unsigned char[kPage + kFrontBytes + alignment + span]);
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(memory.get());
  unsigned char* const front = reinterpret_cast<unsigned char*>((start + kPage - 1) / kPage * kPage);
  unsigned char* const source = front + kFrontBytes + alignment;
  unsigned char* const end = source + span;
  use.alignment = alignment;
  use.measured = true;
  for (const std::size_t n : urlBytes) {
    const std::string url = UrlOf(n);
    SourceRun run;
    run.urlBytes = n;
    // Two fills, so a byte the SDK happens to write with the pattern still shows.
    for (const unsigned char fill : {0xA5, 0x5A}) {
      for (unsigned char* p = front; p != end; ++p) *p = fill;
      SourceCalls calls{make, set, destroy, source, url.c_str()};
      unsigned long code = 0;
      if (!mirel::CallCatchingAnyException(&RunSource, &LeaveSource, &calls, &code)) {
        run.faulted = true;
        run.code = code;
      }
      unsigned char* last = end;
      while (last != source && last[-1] == fill) --last;
      const std::size_t touched = static_cast<std::size_t>(last - source);
      if (touched > run.touched) run.touched = touched;
      for (unsigned char* p = front; p != source; ++p) run.before = run.before || *p != fill;
      if (run.faulted) break;
    }
    if (run.touched > use.bytes) use.bytes = run.touched;
    use.runs.push_back(run);
    if (run.faulted) break;
  }
  // The SDK's code may have been left holding its own state after a fault: the
  // DLL stays loaded until the tool exits.
  if (use.runs.empty() || !use.runs.back().faulted) FreeLibrary(module);
  return use;
}

}  // namespace mirelprobe
