#pragma once
// An ordered list of UTF-16 keywords kept in one block of units. An update of
// thousands of keywords then costs a few allocations instead of one per keyword,
// and reading walks one contiguous buffer.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mirel {

class KeywordList {
 public:
  using value_type = std::u16string_view;
  using size_type = std::size_t;

  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::u16string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::u16string_view;

    const_iterator() = default;
    std::u16string_view operator*() const { return (*list_)[at_]; }
    const_iterator& operator++() { ++at_; return *this; }
    const_iterator operator++(int) { const_iterator old = *this; ++at_; return old; }
    const_iterator& operator--() { --at_; return *this; }
    const_iterator operator--(int) { const_iterator old = *this; --at_; return old; }
    const_iterator& operator+=(difference_type n) { at_ += n; return *this; }
    const_iterator& operator-=(difference_type n) { at_ -= n; return *this; }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const_iterator a, const_iterator b) {
      return static_cast<difference_type>(a.at_) - static_cast<difference_type>(b.at_);
    }
    std::u16string_view operator[](difference_type n) const { return (*list_)[at_ + n]; }
    friend bool operator==(const_iterator a, const_iterator b) { return a.at_ == b.at_; }
    friend bool operator!=(const_iterator a, const_iterator b) { return a.at_ != b.at_; }
    friend bool operator<(const_iterator a, const_iterator b) { return a.at_ < b.at_; }
    friend bool operator>(const_iterator a, const_iterator b) { return b < a; }
    friend bool operator<=(const_iterator a, const_iterator b) { return !(b < a); }
    friend bool operator>=(const_iterator a, const_iterator b) { return !(a < b); }

   private:
    friend class KeywordList;
    const_iterator(const KeywordList* list, std::size_t at) : list_(list), at_(at) {}
    const KeywordList* list_ = nullptr;
    std::size_t at_ = 0;
  };
  using iterator = const_iterator;

  KeywordList() = default;
  KeywordList(std::initializer_list<std::u16string_view> words) {
    std::size_t units = 0;
    for (std::u16string_view w : words) units += w.size();
    reserve(words.size(), units);
    for (std::u16string_view w : words) push_back(w);
  }

  std::size_t size() const noexcept { return ends_.size(); }
  bool empty() const noexcept { return ends_.empty(); }
  std::u16string_view operator[](std::size_t i) const noexcept {
    const std::size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::u16string_view(units_.data() + begin, ends_[i] - begin);
  }
  const_iterator begin() const noexcept { return const_iterator(this, 0); }
  const_iterator end() const noexcept { return const_iterator(this, size()); }

  void clear() noexcept {
    units_.clear();
    ends_.clear();
  }
  void reserve(std::size_t words, std::size_t units) {
    ends_.reserve(words);
    units_.reserve(units);
  }
  void push_back(std::u16string_view word) {
    units_.append(word);
    ends_.push_back(units_.size());
  }
  // Filling in place, for a caller that knows a bound on the units to come:
  // Room(n) makes n more units past the current ones, unwritten, and returns
  // where they start; the caller writes keywords there one after another,
  // closes each with EndKeywordAt (its end, counted from the first unit of the
  // list) and the fill with EndFill (the end of the last one), which gives
  // back the rest.
  char16_t* Room(std::size_t units) { return units_.Room(units); }
  // When the room runs short: keeps the units before `end` (counted from the
  // first unit of the list), makes at least `units` more past them and returns
  // the list's first unit, which may have moved; the room then ends at units().size().
  char16_t* GrowRoom(std::size_t end, std::size_t units) { return units_.GrowRoom(end, units); }
  void EndKeywordAt(std::size_t end) { ends_.push_back(end); }
  void EndFill(std::size_t end) { units_.EndFill(end); }
  std::u16string_view units() const noexcept { return std::u16string_view(units_.data(), units_.size()); }

  void swap(KeywordList& other) noexcept {
    units_.swap(other.units_);
    ends_.swap(other.ends_);
  }

  friend bool operator==(const KeywordList& a, const KeywordList& b) {
    return a.ends_ == b.ends_ && a.units() == b.units();
  }
  friend bool operator!=(const KeywordList& a, const KeywordList& b) { return !(a == b); }

 private:
  // The units of all keywords. Unlike a string, room made for a fill is not
  // written first: an update's block is as large as its text and is written
  // once, by the conversion.
  class Units {
   public:
    Units() = default;
    Units(const Units& other) : Units() {
      reserve(other.size_);
      Copy(other.data(), other.size_, data_.get());
      size_ = other.size_;
    }
    Units(Units&& other) noexcept { swap(other); }
    Units& operator=(Units other) noexcept {
      swap(other);
      return *this;
    }

    const char16_t* data() const noexcept { return data_ ? data_.get() : u""; }
    std::size_t size() const noexcept { return size_; }
    void clear() noexcept { size_ = 0; }
    void reserve(std::size_t units) {
      if (units > capacity_) Regrow(units);
    }
    void append(std::u16string_view word) {
      if (word.size() > capacity_ - size_) Regrow(std::max(size_ + word.size(), 2 * capacity_));
      Copy(word.data(), word.size(), data_.get() + size_);
      size_ += word.size();
    }
    char16_t* Room(std::size_t units) {
      reserve(size_ + units);
      char16_t* const start = data_.get() + size_;
      size_ += units;
      return start;
    }
    char16_t* GrowRoom(std::size_t end, std::size_t units) {
      size_ = end;
      if (units > capacity_ - size_) Regrow(std::max(size_ + units, 2 * capacity_));
      size_ = capacity_;
      return data_.get();
    }
    // A block far larger than what was written is traded for one that fits.
    void EndFill(std::size_t end) noexcept {
      size_ = end;
      if (capacity_ - size_ > size_ / 2 + kSlack) {
        try {
          Regrow(size_);
        } catch (...) {
          // Keeping the larger block is no fault.
        }
      }
    }
    void swap(Units& other) noexcept {
      data_.swap(other.data_);
      std::swap(size_, other.size_);
      std::swap(capacity_, other.capacity_);
    }

   private:
    static constexpr std::size_t kSlack = 256;
    static void Copy(const char16_t* from, std::size_t count, char16_t* to) noexcept {
      if (count) std::memcpy(to, from, count * sizeof(char16_t));
    }
    void Regrow(std::size_t capacity) {
      std::unique_ptr<char16_t[]> grown(capacity ? new char16_t[capacity] : nullptr);
      Copy(data_.get(), size_, grown.get());
      data_.swap(grown);
      capacity_ = capacity;
    }

    std::unique_ptr<char16_t[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
  };

  Units units_;
  std::vector<std::size_t> ends_;  // one past each keyword's last unit
};

}  // namespace mirel
