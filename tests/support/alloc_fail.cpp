/*
 * Counts heap use for the whole test binary and makes chosen allocations fail. The operator new
 * forms go through Allocate and the delete forms through Free, which keeps g_live balanced; the
 * nothrow forms turn the thrown std::bad_alloc into null. g_fail_at is the switch: while it is 0,
 * g_count stands still.
 */
#include "alloc_fail.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> g_fail_at{0};
std::atomic<bool> g_exhaust{false};  // every allocation from g_fail_at on fails
std::atomic<std::size_t> g_count{0};
std::atomic<bool> g_failed{false};
std::atomic<long> g_live{0};

void* Allocate(std::size_t size) {
  if (g_fail_at.load(std::memory_order_relaxed) != 0) {
    const std::size_t n = g_count.fetch_add(1) + 1;
    const std::size_t at = g_fail_at.load();
    if (n == at || (n > at && g_exhaust.load())) {
      g_failed = true;
      throw std::bad_alloc();
    }
  }
  // malloc(0) may return null, which the next line would take for a full heap, so size 0 asks for
  // one byte.
  void* p = std::malloc(size ? size : 1);
  if (!p) throw std::bad_alloc();
  g_live.fetch_add(1, std::memory_order_relaxed);
  return p;
}

void Free(void* p) {
  if (!p) return;
  g_live.fetch_sub(1, std::memory_order_relaxed);
  std::free(p);
}
}  // namespace

namespace mirel_test {
void FailNthAllocation(std::size_t n) {
  // The target is cleared first and set last, so counting under the new target starts from 0.
  g_fail_at = 0;
  g_count = 0;
  g_failed = false;
  g_exhaust = false;
  g_fail_at = n;
}
void FailFromNthAllocation(std::size_t n) {
  FailNthAllocation(0);
  g_exhaust = true;
  g_fail_at = n;
}
std::size_t AllocationsSinceArm() { return g_count; }
bool AllocationFailed() { return g_failed; }
long LiveAllocations() { return g_live; }
}  // namespace mirel_test

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }
