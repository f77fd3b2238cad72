#pragma once
// UTF-8 <-> UTF-16 conversion. Total: malformed input becomes U+FFFD, never an error.
#include <cstddef>
#include <string>
#include <string_view>

namespace mirel {

std::u16string ConvertUtf8ToWide(const char* bytes, std::size_t count);
std::string ConvertWideToUtf8(const char16_t* units, std::size_t count);

inline std::string ConvertWideToUtf8(std::u16string_view text) {
  return ConvertWideToUtf8(text.data(), text.size());
}

// The same conversions into the caller's storage, which must hold `count` units
// (UTF-8 to wide) or 3 * `count` bytes (wide to UTF-8); they return how many they
// wrote and allocate nothing.
std::size_t ConvertUtf8ToWide(const char* bytes, std::size_t count, char16_t* out) noexcept;
std::size_t ConvertWideToUtf8(const char16_t* units, std::size_t count, char* out) noexcept;

// The UTF-8 form of a wide text, held in the object itself for texts of up to
// kShortUnits units (an adapter name's whole field) and on the heap beyond.
// Only a long text can throw (std::bad_alloc).
class Utf8Text {
 public:
  static constexpr std::size_t kShortUnits = 128;

  Utf8Text(const char16_t* units, std::size_t count) {
    if (count <= kShortUnits) {
      size_ = ConvertWideToUtf8(units, count, short_);
    } else {
      long_ = ConvertWideToUtf8(units, count);
      size_ = long_.size();
    }
  }
  explicit Utf8Text(std::u16string_view text) : Utf8Text(text.data(), text.size()) {}
  Utf8Text(const Utf8Text&) = delete;
  Utf8Text& operator=(const Utf8Text&) = delete;

  std::string_view view() const noexcept {
    return std::string_view(long_.empty() ? short_ : long_.data(), size_);
  }

 private:
  char short_[3 * kShortUnits];
  std::string long_;
  std::size_t size_ = 0;
};

}  // namespace mirel
