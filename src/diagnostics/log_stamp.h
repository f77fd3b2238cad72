#pragma once
// The local time of the last stamped second, shared by every log line.
#include <atomic>
#include <cstdint>
#include <ctime>

namespace mirel {

// The local time of the second the last line was stamped in, shared by every
// thread: a line converts only when the second has changed. A sequence number,
// odd while one thread rewrites the fields, lets lines read the entry without a
// lock; a reader that sees it change in between takes nothing from it. Every
// field is an atomic of its own (release stores, acquire loads), so no reading
// is a data race, and the reader's closing look at the number is a
// read-modify-write, which cannot move before the reads of the fields.
class StampCache {
 public:
  bool Find(std::int64_t seconds, std::tm& out) const noexcept {
    const std::uint32_t before = sequence_.load(std::memory_order_acquire);
    if (before == 0 || (before & 1) != 0) return false;  // empty, or being written
    const std::uint64_t key = (std::uint64_t{high_.load(std::memory_order_acquire)} << 32) |
                              low_.load(std::memory_order_acquire);
    std::tm found{};
    found.tm_year = fields_[0].load(std::memory_order_acquire);
    found.tm_mon = fields_[1].load(std::memory_order_acquire);
    found.tm_mday = fields_[2].load(std::memory_order_acquire);
    found.tm_hour = fields_[3].load(std::memory_order_acquire);
    found.tm_min = fields_[4].load(std::memory_order_acquire);
    found.tm_sec = fields_[5].load(std::memory_order_acquire);
    if (sequence_.fetch_add(0, std::memory_order_acq_rel) != before) return false;
    if (key != static_cast<std::uint64_t>(seconds)) return false;
    out = found;
    return true;
  }

  // One writer at a time; a line that finds another one writing keeps its own result.
  void Store(std::int64_t seconds, const std::tm& local) noexcept {
    std::uint32_t current = sequence_.load(std::memory_order_relaxed);
    if ((current & 1) != 0 ||
        !sequence_.compare_exchange_strong(current, current + 1, std::memory_order_acq_rel,
                                           std::memory_order_relaxed)) {
      return;
    }
    const auto key = static_cast<std::uint64_t>(seconds);
    low_.store(static_cast<std::uint32_t>(key), std::memory_order_release);
    high_.store(static_cast<std::uint32_t>(key >> 32), std::memory_order_release);
    fields_[0].store(local.tm_year, std::memory_order_release);
    fields_[1].store(local.tm_mon, std::memory_order_release);
    fields_[2].store(local.tm_mday, std::memory_order_release);
    fields_[3].store(local.tm_hour, std::memory_order_release);
    fields_[4].store(local.tm_min, std::memory_order_release);
    fields_[5].store(local.tm_sec, std::memory_order_release);
    // Never back to 0, which means empty.
    const std::uint32_t next = current + 2 == 0 ? 2 : current + 2;
    sequence_.store(next, std::memory_order_release);
  }


 private:
  mutable std::atomic<std::uint32_t> sequence_{0};
  // The second as two halves: 64-bit atomics are not plain loads on every 32-bit target.
  std::atomic<std::uint32_t> low_{0};
  std::atomic<std::uint32_t> high_{0};
  std::atomic<int> fields_[6] = {};  // year, month, day, hour, minute, second as in std::tm
};


// The process-wide cache; empty until the first line.
extern StampCache g_log_stamp;

}  // namespace mirel
