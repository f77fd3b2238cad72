#pragma once
// Calls a C++ object's virtual operation by its position in the object's virtual
// table, with the member calling convention of the platform. The SDK player is
// reached this way because its positions are fixed by the SDK's build, not by the
// C++ ABI of whoever compiles this module.
#include <cstddef>
#include <cstring>

#if defined(_MSC_VER) && defined(_M_IX86)
// MSVC refuses __thiscall outside member functions; __fastcall with a dummy EDX
// argument puts `this` in ECX and leaves the stack as __thiscall does.
#  define MIREL_VIRTUAL_CALL_FASTCALL 1
#elif defined(_WIN32) && defined(__i386__)
#  define MIREL_VIRTUAL_ENTRY_CC __attribute__((thiscall))
#else
#  define MIREL_VIRTUAL_ENTRY_CC
#endif

namespace mirel {

template <class Result = void, class... Args>
Result CallVirtualAt(void* object, std::size_t position, Args... args) {
  const unsigned char* table = nullptr;
  std::memcpy(&table, object, sizeof table);
#if defined(MIREL_VIRTUAL_CALL_FASTCALL)
  using Entry = Result(__fastcall*)(void*, void*, Args...);
  Entry entry = nullptr;
  std::memcpy(&entry, table + position * sizeof entry, sizeof entry);
  return entry(object, nullptr, args...);
#else
  using Entry = Result(MIREL_VIRTUAL_ENTRY_CC*)(void*, Args...);
  Entry entry = nullptr;
  std::memcpy(&entry, table + position * sizeof entry, sizeof entry);
  return entry(object, args...);
#endif
}

}  // namespace mirel
