#pragma once
// Replaces the global operator new for the test binary: it counts allocations and,
// when armed, makes the Nth one (counted from 1 after arming) throw std::bad_alloc.
#include <cstddef>

namespace mirel_test {

// Arms the failure; 0 disarms.
void FailNthAllocation(std::size_t n);
// Arms an exhausted heap: the Nth allocation and every later one fail (until
// disarmed with FailNthAllocation(0)).
void FailFromNthAllocation(std::size_t n);
// Allocations made since the last FailNthAllocation call.
std::size_t AllocationsSinceArm();
// Whether the armed failure has fired.
bool AllocationFailed();
// Live allocations made through operator new (for leak checks around a call).
long LiveAllocations();

// Runs body() with the Nth allocation failing, for N = 1, 2, ... until a run
// makes no failure happen. Returns how many runs failed an allocation.
template <class Body>
std::size_t ForEachAllocationFailure(Body body) {
  std::size_t n = 1;
  for (;; ++n) {
    FailNthAllocation(n);
    body(n);
    const bool failed = AllocationFailed();
    FailNthAllocation(0);
    if (!failed) return n - 1;
  }
}

// Like ForEachAllocationFailure, with the heap exhausted from the Nth allocation on.
template <class Body>
std::size_t ForEachExhaustion(Body body) {
  std::size_t n = 1;
  for (;; ++n) {
    FailFromNthAllocation(n);
    body(n);
    const bool failed = AllocationFailed();
    FailNthAllocation(0);
    if (!failed) return n - 1;
  }
}

}  // namespace mirel_test
