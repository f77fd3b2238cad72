#pragma once
// Names kept once each, as a fleet has a million of them: their bytes in one
// arena, found through an open-addressed table, rather than a node (an
// allocation and a cache miss) each.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirelprobe {

class NameTable {
 public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

  // The name's number (from 0, in the order added), the name added when new;
  // fresh says whether it was.
  std::uint32_t Insert(std::string_view name, bool& fresh);
  // The name's number, or kNone.
  std::uint32_t Find(std::string_view name) const;
  std::string_view Name(std::uint32_t number) const {
    const Entry& e = entries_[number];
    return std::string_view(arena_).substr(e.at, e.length);
  }
  std::size_t size() const { return entries_.size(); }

  // A file's names are taken without a look each, then indexed at once, the
  // table's slots fetched ahead: a million lookups of one at a time wait on
  // memory a million times. Once names are appended, Find and Insert wait for
  // IndexAppended.
  void Append(std::string_view name);
  // The number of the first name that repeats an earlier one, or kNone.
  std::uint32_t IndexAppended();

 private:
  struct Entry {
    std::size_t at = 0;  // in arena_
    std::uint32_t length = 0;
    std::uint32_t hash = 0;
  };
  static std::uint32_t HashOf(std::string_view name);
  // The place in table_ of this name, or of the empty slot where it would go.
  std::size_t Slot(std::string_view name, std::uint32_t hash) const;
  void Rehash(std::size_t slots);

  std::vector<Entry> entries_;
  std::string arena_;
  std::vector<std::uint32_t> table_;  // 1 + the name's number; 0 for none
};

}  // namespace mirelprobe
