#pragma once
// An ordered list of UTF-16 keywords kept in one block of units: an update of
// thousands of keywords costs a few allocations, not one per keyword.
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "diagnostics/text_convert.h"

namespace mirel {

class KeywordList {
 public:
  using value_type = std::u16string_view;
  using size_type = std::size_t;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::u16string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::u16string_view;

    const_iterator() = default;
    std::u16string_view operator*() const { return (*list_)[at_]; }
    const_iterator& operator++() {
      ++at_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++at_;
      return old;
    }
    friend bool operator==(const_iterator a, const_iterator b) { return a.at_ == b.at_; }
    friend bool operator!=(const_iterator a, const_iterator b) { return a.at_ != b.at_; }

   private:
    friend class KeywordList;
    const_iterator(const KeywordList* list, std::size_t at) : list_(list), at_(at) {}
    const KeywordList* list_ = nullptr;
    std::size_t at_ = 0;
  };
  using iterator = const_iterator;

  KeywordList() = default;
  KeywordList(std::initializer_list<std::u16string_view> words) {
    for (std::u16string_view word : words) push_back(word);
  }

  std::size_t size() const noexcept { return ends_.size(); }
  bool empty() const noexcept { return ends_.empty(); }
  std::u16string_view operator[](std::size_t i) const noexcept {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::u16string_view(units_).substr(begin, ends_[i] - begin);
  }
  const_iterator begin() const noexcept { return const_iterator(this, 0); }
  const_iterator end() const noexcept { return const_iterator(this, size()); }

  void push_back(std::u16string_view word) {
    const std::size_t start = units_.size();
    units_.append(word);
    End(start);
  }
  // Appends the UTF-16 form of `count` UTF-8 bytes, converted in place.
  void push_back_utf8(const char* bytes, std::size_t count) {
    const std::size_t start = units_.size();
    units_.resize(start + count);  // the conversion writes at most one unit per byte
    units_.resize(start + ConvertUtf8ToWide(bytes, count, &units_[start]));
    End(start);
  }

  void swap(KeywordList& other) noexcept {
    units_.swap(other.units_);
    ends_.swap(other.ends_);
  }

  friend bool operator==(const KeywordList& a, const KeywordList& b) {
    return a.ends_ == b.ends_ && a.units_ == b.units_;
  }
  friend bool operator!=(const KeywordList& a, const KeywordList& b) { return !(a == b); }

 private:
  // Closes the keyword whose units start at `start`; on failure the list stays as it was.
  void End(std::size_t start) {
    try {
      ends_.push_back(units_.size());
    } catch (...) {
      units_.resize(start);
      throw;
    }
  }

  std::u16string units_;           // every keyword's units, one after another
  std::vector<std::size_t> ends_;  // one past each keyword's last unit
};

}  // namespace mirel
