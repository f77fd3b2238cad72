/*
 * Decides from a list of adapter records whether the graphics hardware counts as unsupported, and
 * notes whether the first adapter's name marks it as discrete. Names are lowered before the
 * search, so a keyword with ASCII capitals finds nothing. The first record goes through all the
 * checks; later ones are searched only for the caller's keywords, and only if the first raised no
 * objection. The first keyword match ends the search.
 */
#include "gpu/adapter_assessment.h"

#include <cstring>

namespace mirel {

namespace {

// Sets the first keyword that the lowered name contains, if any.
bool FindKeyword(std::u16string_view loweredName, std::size_t recordPosition, const KeywordList& keywords,
                 std::optional<KeywordMatch>& match) {
  // List order decides, not place in the name; without a hit, match is left untouched.
  for (std::size_t k = 0; k < keywords.size(); ++k) {
    const std::size_t at = FindIn(loweredName, std::u16string_view(keywords[k]));
    if (at != std::u16string_view::npos) {
      match = KeywordMatch{k, recordPosition, at};
      return true;
    }
  }
  return false;
}

}  // namespace

// Most places of a name start no keyword, so each place is tested on the keyword's
// first two units at once (one 32-bit comparison); only where both match is the
// rest compared.
std::size_t FindIn(std::u16string_view name, std::u16string_view keyword) noexcept {
  const std::size_t length = keyword.size();
  // An empty keyword is found at 0 even in an empty name, so an empty list entry matches whichever
  // name is searched.
  if (length == 0) return 0;
  if (length > name.size()) return std::u16string_view::npos;
  if (length == 1) return name.find(keyword[0]);
  const char16_t* const units = name.data();
  std::uint32_t head;
  std::memcpy(&head, keyword.data(), sizeof(head));
  // The length check above keeps this from wrapping. Ten units and a keyword of four give 7
  // places, 0 to 6; as the keyword has at least two units, the paired read stays inside the name.
  const std::size_t places = name.size() - length + 1;
  for (std::size_t at = 0; at < places; ++at) {
    std::uint32_t pair;
    std::memcpy(&pair, units + at, sizeof(pair));
    if (pair != head) continue;
    std::size_t i = 2;
    while (i < length && units[at + i] == keyword[i]) ++i;
    if (i == length) return at;
  }
  return std::u16string_view::npos;
}

const DiscreteKeyword* FindDiscreteKeyword(std::u16string_view loweredName) noexcept {
  for (const DiscreteKeyword& keyword : kDiscreteKeywords) {
    if (FindIn(loweredName, keyword.text) != std::u16string_view::npos) return &keyword;
  }
  return nullptr;
}

void LowerAsciiInto(std::u16string_view text, AdapterName& out) noexcept {
  char16_t lowered[AdapterName::kCapacity];
  // Longer text is cut here, so a keyword reaching past the capacity is not found.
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

  // Separate from the support verdict: an adapter can be both discrete and unsupported.
  if (const DiscreteKeyword* keyword = FindDiscreteKeyword(firstName)) {
    a.discrete = true;
    a.family = keyword->family;
    a.discreteKeyword = keyword->text;
  }

  a.unsupported = a.softwareAdapterFirst;
  a.emptyFirstName = firstName.empty();
  // A name shorter than the prefix yields a shorter piece and compares unequal.
  a.microsoftPrefix = firstName.substr(0, kSoftwareAdapterPrefix.size()) == kSoftwareAdapterPrefix;
  if (a.microsoftPrefix || a.emptyFirstName) {
    a.unsupported = true;
    return a;
  }
  // Only the software adapter ids can have set this by now.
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
