#pragma once
// The platform-free half of the graphics probe: a verdict over enumerated adapter
// records and a keyword list, with the reasons behind it so a tool can explain it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "gpu/keyword_list.h"

namespace mirel {

// An adapter's name in the record itself: DXGI's description field holds at most
// 128 units, so enumerating and assessing adapters allocates nothing per name.
// Text past kCapacity units is cut off, as that field would cut it.
class AdapterName {
 public:
  static constexpr std::size_t kCapacity = 128;

  AdapterName() noexcept { units_[0] = u'\0'; }
  // From any text that makes a u16string_view: literals, strings, views.
  template <class Text, class = std::enable_if_t<std::is_convertible_v<const Text&, std::u16string_view> &&
                                                 !std::is_same_v<Text, AdapterName>>>
  AdapterName(const Text& text) noexcept {
    const std::u16string_view view = text;
    Assign(view.data(), view.size());
  }
  // Copies only the units in use.
  AdapterName(const AdapterName& other) noexcept { Assign(other.units_, other.size_); }
  AdapterName& operator=(const AdapterName& other) noexcept {
    if (this != &other) Assign(other.units_, other.size_);
    return *this;
  }

  // Units of any 16-bit type (DXGI's are wchar_t).
  template <class Unit>
  void Assign(const Unit* units, std::size_t count) noexcept {
    static_assert(sizeof(Unit) == sizeof(char16_t), "UTF-16 units");
    size_ = count < kCapacity ? count : kCapacity;
    for (std::size_t i = 0; i < size_; ++i) units_[i] = static_cast<char16_t>(units[i]);
    units_[size_] = u'\0';
  }

  const char16_t* data() const noexcept { return units_; }
  const char16_t* c_str() const noexcept { return units_; }  // terminated
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  const char16_t* begin() const noexcept { return units_; }
  const char16_t* end() const noexcept { return units_ + size_; }
  std::u16string_view view() const noexcept { return std::u16string_view(units_, size_); }

  friend bool operator==(const AdapterName& a, const AdapterName& b) noexcept { return a.view() == b.view(); }
  friend bool operator!=(const AdapterName& a, const AdapterName& b) noexcept { return !(a == b); }

 private:
  std::size_t size_ = 0;
  char16_t units_[kCapacity + 1];  // read only up to size_, the terminator included
};

struct AdapterRecord {
  std::uint32_t index = 0;  // as EnumAdapters1 returned it, from 0
  AdapterName description;  // up to its first NUL
  std::uint32_t vendorId = 0;
  std::uint32_t deviceId = 0;
};

inline constexpr std::uint32_t kSoftwareAdapterVendorId = 0x1414;
inline constexpr std::uint32_t kSoftwareAdapterDeviceId = 0x8C;
// A lowered first name that starts with this is taken for the software adapter's.
inline constexpr std::u16string_view kSoftwareAdapterPrefix = u"microsoft";

// The ids of the system's software render adapter (which counts only at index 0).
inline bool HasSoftwareAdapterIds(const AdapterRecord& record) noexcept {
  return record.vendorId == kSoftwareAdapterVendorId && record.deviceId == kSoftwareAdapterDeviceId;
}

// A to Z become a to z; every other unit, non-ASCII capitals included, stays.
inline char16_t LowerAscii(char16_t unit) noexcept {
  return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + (u'a' - u'A')) : unit;
}
// Replaces out with the lowered text, cut to the name's capacity.
void LowerAsciiInto(std::u16string_view text, AdapterName& out) noexcept;

enum class DiscreteFamily { None, Amd, Nvidia };

struct DiscreteKeyword {
  std::u16string_view text;
  DiscreteFamily family;
};

// What makes a lowered first name discrete, searched in this order: the first
// one found is the one reported.
inline constexpr DiscreteKeyword kDiscreteKeywords[] = {
    {u"amd", DiscreteFamily::Amd},
    {u"radeon", DiscreteFamily::Amd},
    {u"nvidia", DiscreteFamily::Nvidia},
    {u"geforce", DiscreteFamily::Nvidia},
};

// Where `keyword` first occurs in `name`, as u16string_view::find answers (npos
// when it does not; 0 for an empty keyword): the containment every rule uses.
std::size_t FindIn(std::u16string_view name, std::u16string_view keyword) noexcept;

// The first discrete keyword that a lowered name contains, or null.
const DiscreteKeyword* FindDiscreteKeyword(std::u16string_view loweredName) noexcept;

struct KeywordMatch {
  std::size_t keywordIndex = 0;    // place in the keyword list
  std::size_t recordPosition = 0;  // place in the records (see AdapterRecord::index for its enumeration index)
  std::size_t offset = 0;          // where in the lowered name it was found
};

struct AdapterAssessment {
  bool discrete = false;     // the export's result
  bool unsupported = false;  // the export's flag
  AdapterName loweredFirstName;

  // Why.
  DiscreteFamily family = DiscreteFamily::None;
  std::u16string_view discreteKeyword;  // the fixed keyword found in the first name; empty for none
  bool noAdapters = false;
  bool softwareAdapterFirst = false;  // the software render adapter's ids at enumeration index 0
  bool emptyFirstName = false;        // also when there is no adapter
  bool microsoftPrefix = false;
  bool keywordSearchRan = false;
  std::optional<KeywordMatch> keywordMatch;  // the first keyword, in name then list order, that matched
};

// Records in enumeration order, each with a readable description; keywords in list order.
AdapterAssessment AssessAdapters(const std::vector<AdapterRecord>& records, const KeywordList& keywords);

}  // namespace mirel
