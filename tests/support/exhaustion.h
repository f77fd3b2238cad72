#pragma once
// The exhausted-heap check of the native and the Wine runs: one call with a
// normal heap (what stays made on first use gets made), then one with the heap
// exhausted from each allocation N on, for every N the call reaches.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "alloc_fail.h"

namespace mirel_test {

struct ExhaustionRun {
  bool normal_ok = false;        // the run with a normal heap gave a defined result
  std::size_t failing = 0;       // exhaustion points the call reached
  std::vector<std::size_t> bad;  // the points at which it misbehaved (the first 1,000)
};

// `call` says whether its outputs were one of the defined ones; nothing in it
// may allocate but the code under test. A run misbehaves when `call` says no,
// when the caller's last-error code (written and read through `set_error` and
// `get_error`) has changed, or when more stays allocated than `*kept` (reset to
// 0 before each run, set by `call`: what the code keeps by design) says.
template <class Call, class SetError, class GetError>
ExhaustionRun ExhaustEachPoint(Call call, SetError set_error, GetError get_error, long* kept) {
  constexpr std::uint32_t kCallerError = 0x4321;
  ExhaustionRun run;
  run.bad.reserve(1000);
  *kept = 0;
  run.normal_ok = call();
  run.failing = ForEachExhaustion([&](std::size_t n) {
    const long live = LiveAllocations();
    *kept = 0;
    set_error(kCallerError);
    bool ok = call();
    ok = get_error() == kCallerError && ok;
    ok = LiveAllocations() == live + *kept && ok;
    if (!ok && run.bad.size() < run.bad.capacity()) run.bad.push_back(n);
  });
  return run;
}

}  // namespace mirel_test
