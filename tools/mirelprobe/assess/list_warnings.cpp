/*
 * Finds keywords that will not do what they seem to, first from the list alone and then from the
 * machines it is replayed over. EntryWarnings needs only the list. For the rest, MachineHits works
 * out what one machine adds, AddHits sums that into the uses NoUses prepared, and UseWarnings
 * turns the sums into notes. Names are lowered before a search while keywords stay as written, and
 * a repeated keyword leaves its counts with its first occurrence, which HitsOf looks up.
 */
#include "list_warnings.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "text_format.h"

namespace mirelprobe {

namespace {

// Beyond the ASCII white space this takes the no-break space (U+00A0) and the ideographic space
// (U+3000).
bool IsBlank(char16_t u) { return u == u' ' || u == u'\t' || u == u'\n' || u == u'\r' || u == 0xA0 || u == 0x3000; }

// Letters and digits; every unit beyond ASCII counts, since most of them are letters.
bool IsWordUnit(char16_t u) {
  return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u >= 0x80;
}

std::string Element(std::size_t i, std::u16string_view k) { return "element " + std::to_string(i + 1) + " " + QuoteStart(k); }

// The hit of `keyword` after the one at `at`, by the module's search.
std::size_t NextHit(std::u16string_view name, std::u16string_view keyword, std::size_t at) {
  // The search resumes one unit after the last hit, not after its end, so overlapping hits count:
  // "aa" in "aaa" is found at 0 and at 1. FindIn answers relative to the shortened name, hence the
  // at + 1 added back. at must be a real hit of a keyword that is not empty, which keeps substr
  // within the name.
  const std::size_t next = mirel::FindIn(name.substr(at + 1), keyword);
  return next == std::u16string_view::npos ? next : at + 1 + next;
}

// Copies the units out, since the view belongs to a temporary that is gone after this statement.
std::u16string Lowered(const AdapterRecord& a) { return std::u16string(LoweredName(a.description.view()).view()); }

}  // namespace

std::vector<Note> EntryWarnings(const mirel::KeywordList& list, const std::vector<bool>& explained) {
  NoteList notes;
  const std::vector<std::size_t> first = FirstOccurrences(list);
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::u16string_view k = list[i];
    // A vector shorter than the list, such as the default empty one, means the remaining entries
    // are not yet explained.
    if (i < explained.size() && explained[i]) continue;
    if (first[i] != i) {
      notes.Add("keyword-duplicate", [&] {
        return Element(i, k) + " repeats element " + std::to_string(first[i] + 1) + ": only the first can ever decide";
      });
    }
    // Must come before the blank check, because all_of is true for an empty range, and before
    // front() and back(), which need at least one unit.
    if (k.empty()) {
      notes.Add("keyword-empty", [&] {
        return "element " + std::to_string(i + 1) + " is empty: an empty keyword matches every adapter name";
      });
      continue;
    }
    if (std::all_of(k.begin(), k.end(), IsBlank)) {
      notes.Add("keyword-blank", [&] { return Element(i, k) + " is only white space: it matches every name that has a space"; });
      // A blank keyword would otherwise get the note about leading or trailing white space as
      // well.
      continue;
    }
    if (IsBlank(k.front()) || IsBlank(k.back())) {
      notes.Add("keyword-spaces", [&] { return Element(i, k) + " starts or ends with white space: a name must have it there too"; });
    }
    // Looks for A to Z alone, the range that lowering changes in a name; a capital beyond ASCII
    // survives in the name and can still match.
    if (std::any_of(k.begin(), k.end(), [](char16_t u) { return u >= u'A' && u <= u'Z'; })) {
      notes.Add("keyword-capitals", [&] {
        return Element(i, k) + " has capital letters: adapter names are lower-cased first, so it never matches";
      });
    }
    if (std::any_of(k.begin(), k.end(), [](char16_t u) { return u >= 0x80 && !IsBlank(u); })) {
      notes.Add("keyword-not-ascii", [&] {
        return Element(i, k) + " has letters other than ASCII: names are lower-cased only in ASCII, so "
                               "it matches only a name that has them in this very case";
      });
    }
  }
  return notes.Take();
}

std::vector<std::size_t> FirstOccurrences(const mirel::KeywordList& list) {
  std::vector<std::size_t> first(list.size());
  std::unordered_map<std::u16string_view, std::size_t> seen;
  // emplace leaves an existing key alone and returns its entry, so the first place wins: "hd",
  // "uhd", "hd" gives 0, 1, 0. The keys are views into list, which outlives the map.
  for (std::size_t i = 0; i < list.size(); ++i) first[i] = seen.emplace(list[i], i).first->second;
  return first;
}

mirel::AdapterName LoweredName(std::u16string_view name) {
  mirel::AdapterName lowered;
  mirel::LowerAsciiInto(name, lowered);
  return lowered;
}

bool Hits(std::u16string_view keyword, const AdapterRecord& adapter) {
  return mirel::FindIn(LoweredName(adapter.description.view()).view(), keyword) != std::u16string_view::npos;
}

// Stays empty when the keyword is empty, does not occur, or first occurs with no word unit joined
// to it.
std::u16string WordAround(std::u16string_view keyword, std::u16string_view name) {
  std::u16string word;
  InsideWord(keyword, LoweredName(name).view(), &word);
  return word;
}

bool HasDiscreteKeyword(const AdapterRecord& adapter) {
  return mirel::FindDiscreteKeyword(LoweredName(adapter.description.view()).view()) != nullptr;
}

// One hit that stands free settles the answer as false: "hd" is inside a word in "uhd graphics"
// but not in "hd uhd". An empty keyword and one that does not occur give false too.
bool InsideWord(std::u16string_view keyword, std::u16string_view name, std::u16string* word) {
  if (keyword.empty()) return false;
  bool first = true;
  for (std::size_t at = mirel::FindIn(name, keyword); at != std::u16string_view::npos; at = NextHit(name, keyword, at)) {
    const std::size_t end = at + keyword.size();
    // The keyword's own edge has to be a word unit as well: " hd" begins with a space, so a letter
    // before it does not make it part of a word.
    const bool before = at > 0 && IsWordUnit(name[at - 1]) && IsWordUnit(keyword.front());
    const bool after = end < name.size() && IsWordUnit(name[end]) && IsWordUnit(keyword.back());
    if (!before && !after) return false;
    // Filled at the first hit, even if a later free hit then makes the result false. For "gt" in
    // "gtx 1650" only the end runs on: from starts at 1 and walks back to 0, to walks on to 3, and
    // the word is "gtx".
    if (first && word) {
      // The word the hit runs into: at its start, or else at its end.
      std::size_t from = before ? at : end - 1, to = from + 1;
      while (from > 0 && IsWordUnit(name[from - 1])) --from;
      while (to < name.size() && IsWordUnit(name[to])) ++to;
      *word = std::u16string(name.substr(from, to - from));
    }
    first = false;
  }
  // first is still true when the loop found no hit at all.
  return !first;
}

KeywordHits MachineHits(const Machine& machine, const mirel::KeywordList& list,
                        const std::vector<std::size_t>& firstOccurrences) {
  KeywordHits h;
  // A failed or interrupted enumeration adds neither hits nor a deciding keyword.
  if (machine.FactoryFailed() || machine.Interrupted()) return h;
  std::vector<std::u16string> lowered;
  // Each name is lowered once here and reused for all keywords; lowered[a] belongs to records[a].
  for (const AdapterRecord& a : machine.enumeration.records) lowered.push_back(Lowered(a));
  // A repeated keyword hits what its first does: only the first of each text is searched.
  for (std::size_t k = 0; k < list.size(); ++k) {
    if (k < firstOccurrences.size() && firstOccurrences[k] != k) continue;
    KeywordHits::Hit hit;
    hit.keyword = k;
    for (std::size_t a = 0; a < lowered.size(); ++a) {
      if (mirel::FindIn(lowered[a], list[k]) == std::u16string_view::npos) continue;
      // The name is kept as enumerated, for the reports, though the search ran on the lowered one.
      hit.names.emplace_back(machine.enumeration.records[a].description.view());
      hit.inside.push_back(InsideWord(list[k], lowered[a]));
    }
    if (!hit.names.empty()) h.hits.push_back(std::move(hit));
  }
  // Only the deciding keyword can change a verdict by going: without it the
  // search finds the next one, or none.
  const mirel::AdapterAssessment a = mirel::AssessAdapters(machine.enumeration.records, list);
  if (!a.keywordMatch) return h;
  const std::size_t k = a.keywordMatch->keywordIndex;
  mirel::KeywordList without;
  for (std::size_t j = 0; j < list.size(); ++j) {
    // Only this one entry is dropped. A later repeat of its text stays in the list and can still
    // match.
    if (j != k) without.push_back(list[j]);
  }
  // When nothing is left the keyword counts as deciding without asking the module about an empty
  // list.
  if (without.empty() || !mirel::AssessAdapters(machine.enumeration.records, without).unsupported) {
    h.decides = true;
    h.decidingKeyword = k;
  }
  return h;
}

std::vector<KeywordUse> NoUses(const mirel::KeywordList& list) {
  std::vector<KeywordUse> uses(list.size());
  const std::vector<std::size_t> first = FirstOccurrences(list);
  for (std::size_t k = 0; k < list.size(); ++k) {
    if (first[k] != k) uses[k].repeats = first[k];
  }
  return uses;
}

// machines is a weight for machines that are alike: with 3, the machine counts rise by 3 while
// each name is still listed once.
void AddHits(std::vector<KeywordUse>& uses, const KeywordHits& hits, std::size_t machines) {
  for (const KeywordHits::Hit& hit : hits.hits) {
    if (hit.keyword >= uses.size()) continue;
    KeywordUse& use = uses[hit.keyword];
    for (std::size_t i = 0; i < hit.names.size(); ++i) {
      // A known name is skipped whole, which keeps names, inside and insideCount in step. Nothing
      // is lost, since the inside flag depends only on keyword and name.
      if (!use.known.insert(hit.names[i]).second) continue;
      use.names.push_back(hit.names[i]);
      use.inside.push_back(hit.inside[i]);
      use.insideCount += hit.inside[i];
    }
    if (!hit.names.empty()) use.machines += machines;
  }
  if (hits.decides && hits.decidingKeyword < uses.size()) uses[hits.decidingKeyword].decides += machines;
}

std::vector<KeywordUse> UseOfKeywords(const std::vector<const Machine*>& machines, const mirel::KeywordList& list) {
  std::vector<KeywordUse> uses = NoUses(list);
  // Computed once and handed to each machine, since it depends on the list alone.
  const std::vector<std::size_t> first = FirstOccurrences(list);
  for (const Machine* m : machines) AddHits(uses, MachineHits(*m, list, first), 1);
  return uses;
}

// One step is enough, because repeats points at a first occurrence, which repeats nothing itself.
// k must be a valid place in uses.
const KeywordUse& HitsOf(const std::vector<KeywordUse>& uses, std::size_t k) {
  return uses[k].repeats == KeywordUse::kNoRepeat ? uses[k] : uses[uses[k].repeats];
}

std::vector<Note> UseWarnings(const mirel::KeywordList& list, const std::vector<KeywordUse>& uses, bool corpus) {
  NoteList notes;
  for (std::size_t k = 0; k < list.size() && k < uses.size(); ++k) {
    const KeywordUse& use = uses[k];
    // A repeat is warned about as one already.
    if (use.repeats != KeywordUse::kNoRepeat) continue;
    for (std::size_t n = 0; n < use.names.size(); ++n) {
      if (!use.inside[n]) continue;
      notes.Add("keyword-inside-word", [&] {
        const std::u16string& name = use.names[n];
        return Element(k, list[k]) + " hits " + Quote(name) + " only inside the word " + Quote(WordAround(list[k], name));
      });
    }
    // One machine alone says little about a keyword that misses, so the two notes below need a
    // corpus.
    if (!corpus) continue;
    if (use.machines == 0) {
      notes.Add("keyword-no-hit", [&] { return Element(k, list[k]) + " hits no adapter of the machines replayed"; });
    } else if (use.decides == 0) {
      notes.Add("keyword-decides-nothing", [&] {
        return Element(k, list[k]) + " hits " + std::to_string(use.machines) +
               (use.machines == 1 ? " machine" : " machines") + ", but removing it would change no verdict";
      });
    }
  }
  return notes.Take();
}

}  // namespace mirelprobe
