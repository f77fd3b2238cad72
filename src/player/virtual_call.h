#pragma once
// Calls a C++ object's virtual operation by its position in the object's virtual
// table, with the member calling convention of the platform. The SDK player is
// reached this way because its positions are fixed by the SDK's build, not by the
// C++ ABI of whoever compiles this module.
#include <cstddef>
#include <cstring>

#if defined(_WIN32) && defined(__i386__)
#  define MIREL_VIRTUAL_ENTRY_CC __attribute__((thiscall))
#else
#  define MIREL_VIRTUAL_ENTRY_CC
#endif

namespace mirel {

template <class Result = void, class... Args>
Result CallVirtualAt(void* object, std::size_t position, Args... args) {
  const unsigned char* table = nullptr;
  std::memcpy(&table, object, sizeof table);
  using Entry = Result(MIREL_VIRTUAL_ENTRY_CC*)(void*, Args...);
  Entry entry = nullptr;
  std::memcpy(&entry, table + position * sizeof entry, sizeof entry);
  return entry(object, args...);
}

}  // namespace mirel
