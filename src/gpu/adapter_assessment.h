#pragma once
// The platform-free half of the graphics probe: a verdict over enumerated adapter
// records and a keyword list, with the reasons behind it so a tool can explain it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gpu/unsupported_vga_list.h"

namespace mirel {

struct AdapterRecord {
  std::uint32_t index = 0;    // as EnumAdapters1 returned it, from 0
  std::u16string description;  // up to its first NUL
  std::uint32_t vendorId = 0;
  std::uint32_t deviceId = 0;
};

inline constexpr std::uint32_t kSoftwareAdapterVendorId = 0x1414;
inline constexpr std::uint32_t kSoftwareAdapterDeviceId = 0x8C;

// The ids of the system's software render adapter (which counts only at index 0).
inline bool HasSoftwareAdapterIds(const AdapterRecord& record) noexcept {
  return record.vendorId == kSoftwareAdapterVendorId && record.deviceId == kSoftwareAdapterDeviceId;
}

// A to Z become a to z; every other unit, non-ASCII capitals included, stays.
inline char16_t LowerAscii(char16_t unit) noexcept {
  return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + (u'a' - u'A')) : unit;
}
// Replaces out with the lowered text, reusing its storage.
void LowerAsciiInto(std::u16string_view text, std::u16string& out);

enum class DiscreteFamily { None, Amd, Nvidia };

struct KeywordMatch {
  std::size_t keywordIndex = 0;    // place in the keyword list
  std::size_t recordPosition = 0;  // place in the records (see AdapterRecord::index for its enumeration index)
  std::size_t offset = 0;          // where in the lowered name it was found
};

struct AdapterAssessment {
  bool discrete = false;     // the export's result
  bool unsupported = false;  // the export's flag
  std::u16string loweredFirstName;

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
