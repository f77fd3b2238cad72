/*
 * Stores names end to end in one string and numbers them as they arrive, with an open-addressed
 * table leading from a name back to its number. Insert looks up and adds one name at a time and
 * keeps the table current; Append only stores, and IndexAppended then builds the table in one pass
 * and stops at the first repeat. Both, like Find, search through Slot.
 */
#include "name_table.h"

#include <functional>

namespace mirelprobe {

namespace {

constexpr std::size_t kFewestSlots = 1024;
// How many names ahead IndexAppended fetches a slot: enough to cover a trip to memory.
constexpr std::size_t kFetchedAhead = 16;

}  // namespace

std::uint32_t NameTable::HashOf(std::string_view name) {
  // Folded to 32 bits where size_t is wider; the 32-bit build's is already.
  const std::uint64_t h = std::hash<std::string_view>()(name);
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// Linear probing: with 1024 slots, hash 2050 starts at slot 2 and tries 3 if another name sits
// there. The mask needs a power-of-two size, and the loop needs an empty slot to stop at.
std::size_t NameTable::Slot(std::string_view name, std::uint32_t hash) const {
  const std::size_t mask = table_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const std::uint32_t e = table_[at];
    if (e == 0) return at;
    const Entry& entry = entries_[e - 1];
    if (entry.hash == hash && Name(e - 1) == name) return at;
  }
}

void NameTable::Rehash(std::size_t slots) {
  table_.assign(slots, 0);
  const std::size_t mask = slots - 1;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    std::size_t at = entries_[i].hash & mask;
    while (table_[at] != 0) at = (at + 1) & mask;
    table_[at] = static_cast<std::uint32_t>(i + 1);
  }
}

std::uint32_t NameTable::Insert(std::string_view name, bool& fresh) {
  if (table_.empty()) Rehash(kFewestSlots);
  const std::uint32_t hash = HashOf(name);
  const std::size_t at = Slot(name, hash);
  fresh = table_[at] == 0;
  if (!fresh) return table_[at] - 1;
  const auto number = static_cast<std::uint32_t>(entries_.size());
  entries_.push_back({arena_.size(), static_cast<std::uint32_t>(name.size()), hash});
  arena_ += name;
  // At most half the slots hold a name, so that a search soon meets an empty one.
  if (2 * entries_.size() > table_.size()) {
    // The new entry is already in entries_, so Rehash places it too. The 513th name (1026 > 1024)
    // grows the table to 2048.
    Rehash(table_.size() * 2);
  } else {
    table_[at] = number + 1;
  }
  return number;
}

void NameTable::Append(std::string_view name) {
  entries_.push_back({arena_.size(), static_cast<std::uint32_t>(name.size()), HashOf(name)});
  arena_ += name;
}

std::uint32_t NameTable::IndexAppended() {
  std::size_t slots = kFewestSlots;
  while (slots < 2 * entries_.size()) slots *= 2;
  table_.assign(slots, 0);
  const std::size_t mask = slots - 1;
  const std::size_t count = entries_.size();
  for (std::size_t i = 0; i < count; ++i) {
#if defined(__GNUC__) || defined(__clang__)
    if (i + kFetchedAhead < count) __builtin_prefetch(&table_[entries_[i + kFetchedAhead].hash & mask]);
#endif
    const std::size_t at = Slot(Name(static_cast<std::uint32_t>(i)), entries_[i].hash);
    // Names after the repeat stay out of the table.
    if (table_[at]) return static_cast<std::uint32_t>(i);
    table_[at] = static_cast<std::uint32_t>(i + 1);
  }
  return kNone;
}

std::uint32_t NameTable::Find(std::string_view name) const {
  if (table_.empty()) return kNone;
  const std::uint32_t e = table_[Slot(name, HashOf(name))];
  return e == 0 ? kNone : e - 1;
}

}  // namespace mirelprobe
