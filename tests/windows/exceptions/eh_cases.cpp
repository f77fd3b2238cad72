/*
 * Runs five small exception scenarios in whichever image this code is linked into and counts those
 * that fail. Each scenario is a function that returns true only when the expected handler caught
 * the exception, and returning normally from the throwing call counts as a failure. The throwing
 * helpers are kept out of line, so each exception has to cross a real call frame before it reaches
 * its handler.
 */
#include "eh_cases.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace {

// Reset by Deep before its throw. Rethrown also destroys Counted objects, so a total is only
// meaningful right after a reset.
int g_destroyed;

struct Counted {
  ~Counted() { ++g_destroyed; }
};

// Out of line and a few frames deep, so the unwinder has frames to walk.
__attribute__((noinline)) void ThrowThrough(int depth) {
  Counted here;
  if (depth == 0) throw std::runtime_error("deep");
  ThrowThrough(depth - 1);
}

// For "abc" the index is 4, past the size of 3, so at() throws rather than returning a character.
__attribute__((noinline)) char LibraryThrows(const std::string& s) { return s.at(s.size() + 1); }

// Grown by libstdc++'s own instantiations (std::string is an extern template): the
// exception leaves through its inline and template functions.
__attribute__((noinline)) void Reserve(std::string& s, std::size_t size) { s.reserve(size); }

__attribute__((noinline)) void* HugeAllocation(std::size_t size) { return ::operator new(size); }

bool Deep() {
  g_destroyed = 0;
  try {
    ThrowThrough(4);
  } catch (const std::exception& e) {
    // Depths 4, 3, 2, 1 and 0 each hold one Counted, so a complete unwind leaves 5.
    return std::strcmp(e.what(), "deep") == 0 && g_destroyed == 5;
  }
  return false;
}

bool FromTheLibrary() {
  try {
    LibraryThrows("abc");
  } catch (const std::out_of_range&) {
    return true;
  }
  return false;
}

bool OutOfMemory() {
  // Just over half the address space, more than operator new can provide. Volatile hides the
  // constant from the optimizer.
  volatile std::size_t size = static_cast<std::size_t>(-1) / 2 + 4096;
  try {
    void* p = HugeAllocation(size);
    ::operator delete(p);
  } catch (const std::bad_alloc&) {
    return true;
  }
  return false;
}

bool TooLongForTheLibrary() {
  std::string s;
  try {
    Reserve(s, s.max_size() + 1);
  } catch (const std::length_error&) {
    return true;
  }
  return false;
}

bool Rethrown() {
  try {
    try {
      ThrowThrough(1);
    } catch (...) {
      throw;
    }
  } catch (const std::runtime_error& e) {
    return std::strcmp(e.what(), "deep") == 0;
  }
  return false;
}

}  // namespace

int RunExceptionCases(const char* image) {
  const struct {
    const char* name;
    bool (*run)();
  } cases[] = {
      {"thrown five frames deep, destructors run, caught by base class", Deep},
      {"thrown by libstdc++ (std::string::at), caught in our code", FromTheLibrary},
      {"std::bad_alloc from operator new", OutOfMemory},
      {"std::length_error thrown inside libstdc++'s string templates", TooLongForTheLibrary},
      {"caught with catch (...), rethrown, caught again", Rethrown},
  };
  int failures = 0;
  for (const auto& c : cases) {
    if (!c.run()) {
      ++failures;
      std::printf("FAILED in %s: %s\n", image, c.name);
      std::fflush(stdout);
    }
  }
  return failures;
}
