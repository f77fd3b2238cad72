#include "gpu/adapter_assessment.h"

namespace mirel {

namespace {

struct DiscreteKeyword {
  std::u16string_view text;
  DiscreteFamily family;
};

// Searched in this order; the first one found is the one reported.
constexpr DiscreteKeyword kDiscreteKeywords[] = {
    {u"amd", DiscreteFamily::Amd},
    {u"radeon", DiscreteFamily::Amd},
    {u"nvidia", DiscreteFamily::Nvidia},
    {u"geforce", DiscreteFamily::Nvidia},
};

constexpr std::u16string_view kSoftwareAdapterPrefix = u"microsoft";

// Sets the first keyword that the lowered name contains, if any.
bool FindKeyword(std::u16string_view loweredName, std::size_t recordPosition, const KeywordList& keywords,
                 std::optional<KeywordMatch>& match) {
  for (std::size_t k = 0; k < keywords.size(); ++k) {
    const std::size_t at = loweredName.find(std::u16string_view(keywords[k]));
    if (at != std::u16string_view::npos) {
      match = KeywordMatch{k, recordPosition, at};
      return true;
    }
  }
  return false;
}

}  // namespace

void LowerAsciiInto(std::u16string_view text, std::u16string& out) {
  out.assign(text);
  for (char16_t& unit : out) unit = LowerAscii(unit);
}

void LowerAsciiInto(std::u16string_view text, AdapterName& out) noexcept {
  char16_t lowered[AdapterName::kCapacity];
  const std::size_t count = text.size() < AdapterName::kCapacity ? text.size() : AdapterName::kCapacity;
  for (std::size_t i = 0; i < count; ++i) lowered[i] = LowerAscii(text[i]);
  out.Assign(lowered, count);
}

AdapterAssessment AssessAdapters(const std::vector<AdapterRecord>& records, const KeywordList& keywords) {
  AdapterAssessment a;
  a.noAdapters = records.empty();
  if (!records.empty()) {
    const AdapterRecord& first = records.front();
    a.softwareAdapterFirst = first.index == 0 && HasSoftwareAdapterIds(first);
    LowerAsciiInto(first.description.view(), a.loweredFirstName);
  }
  const std::u16string_view firstName = a.loweredFirstName.view();

  for (const DiscreteKeyword& keyword : kDiscreteKeywords) {
    if (firstName.find(keyword.text) != std::u16string_view::npos) {
      a.discrete = true;
      a.family = keyword.family;
      a.discreteKeyword = keyword.text;
      break;
    }
  }

  a.unsupported = a.softwareAdapterFirst;
  a.emptyFirstName = firstName.empty();
  a.microsoftPrefix = firstName.substr(0, kSoftwareAdapterPrefix.size()) == kSoftwareAdapterPrefix;
  if (a.microsoftPrefix || a.emptyFirstName) {
    a.unsupported = true;
    return a;
  }
  if (a.unsupported) return a;

  a.keywordSearchRan = true;
  if (FindKeyword(firstName, 0, keywords, a.keywordMatch)) {
    a.unsupported = true;
    return a;
  }
  AdapterName lowered;  // one buffer for every further name
  for (std::size_t r = 1; r < records.size(); ++r) {
    LowerAsciiInto(records[r].description.view(), lowered);
    if (FindKeyword(lowered.view(), r, keywords, a.keywordMatch)) {
      a.unsupported = true;
      break;
    }
  }
  return a;
}

}  // namespace mirel
