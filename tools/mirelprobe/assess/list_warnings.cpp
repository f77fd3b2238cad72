#include "list_warnings.h"

#include <algorithm>

#include "text_format.h"

namespace mirelprobe {

namespace {

bool IsBlank(char16_t u) { return u == u' ' || u == u'\t' || u == u'\n' || u == u'\r' || u == 0xA0 || u == 0x3000; }

// Letters and digits; every unit beyond ASCII counts, since most of them are letters.
bool IsWordUnit(char16_t u) {
  return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u >= 0x80;
}

std::string Element(std::size_t i, std::u16string_view k) {
  return "element " + std::to_string(i + 1) + " " + Quote(k);
}

std::u16string Lowered(const AdapterRecord& a) {
  mirel::AdapterName lowered;
  mirel::LowerAsciiInto(a.description.view(), lowered);
  return std::u16string(lowered.view());
}

}  // namespace

std::vector<Note> EntryWarnings(const mirel::KeywordList& list, const std::vector<bool>& explained) {
  std::vector<Note> notes;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::u16string_view k = list[i];
    if (i < explained.size() && explained[i]) continue;
    for (std::size_t j = 0; j < i; ++j) {
      if (list[j] == k) {
        notes.push_back({"keyword-duplicate", Element(i, k) + " repeats element " + std::to_string(j + 1) +
                                                  ": only the first can ever decide"});
        break;
      }
    }
    if (k.empty()) {
      notes.push_back({"keyword-empty", "element " + std::to_string(i + 1) + " is empty: an empty keyword matches every adapter name"});
      continue;
    }
    if (std::all_of(k.begin(), k.end(), IsBlank)) {
      notes.push_back({"keyword-blank", Element(i, k) + " is only white space: it matches every name that has a space"});
      continue;
    }
    if (IsBlank(k.front()) || IsBlank(k.back())) {
      notes.push_back({"keyword-spaces", Element(i, k) + " starts or ends with white space: a name must have it there too"});
    }
    if (std::any_of(k.begin(), k.end(), [](char16_t u) { return u >= u'A' && u <= u'Z'; })) {
      notes.push_back({"keyword-capitals", Element(i, k) + " has capital letters: adapter names are lower-cased first, so it never matches"});
    }
    if (std::any_of(k.begin(), k.end(), [](char16_t u) { return u >= 0x80 && !IsBlank(u); })) {
      notes.push_back({"keyword-not-ascii", Element(i, k) + " has letters other than ASCII: names are lower-cased only in ASCII, so "
                                                            "it matches only a name that has them in this very case"});
    }
  }
  return notes;
}

bool Hits(std::u16string_view keyword, const AdapterRecord& adapter) {
  mirel::AdapterName lowered;
  mirel::LowerAsciiInto(adapter.description.view(), lowered);
  return lowered.view().find(keyword) != std::u16string_view::npos;
}

bool InsideWord(std::u16string_view keyword, std::u16string_view name, std::u16string* word) {
  if (keyword.empty()) return false;
  bool first = true;
  for (std::size_t at = name.find(keyword); at != std::u16string_view::npos; at = name.find(keyword, at + 1)) {
    const std::size_t end = at + keyword.size();
    const bool before = at > 0 && IsWordUnit(name[at - 1]) && IsWordUnit(keyword.front());
    const bool after = end < name.size() && IsWordUnit(name[end]) && IsWordUnit(keyword.back());
    if (!before && !after) return false;
    if (first && word) {
      // The word the hit runs into: at its start, or else at its end.
      std::size_t from = before ? at : end - 1, to = from + 1;
      while (from > 0 && IsWordUnit(name[from - 1])) --from;
      while (to < name.size() && IsWordUnit(name[to])) ++to;
      *word = std::u16string(name.substr(from, to - from));
    }
    first = false;
  }
  return !first;
}

std::vector<KeywordUse> UseOfKeywords(const std::vector<const Machine*>& machines, const mirel::KeywordList& list) {
  std::vector<KeywordUse> uses(list.size());
  for (std::size_t m = 0; m < machines.size(); ++m) {
    const Machine& machine = *machines[m];
    if (machine.FactoryFailed() || machine.Interrupted()) continue;
    std::vector<std::u16string> lowered;
    for (const AdapterRecord& a : machine.enumeration.records) lowered.push_back(Lowered(a));
    for (std::size_t k = 0; k < list.size(); ++k) {
      bool hit = false;
      for (std::size_t a = 0; a < lowered.size(); ++a) {
        if (lowered[a].find(list[k]) == std::u16string::npos) continue;
        hit = true;
        const std::u16string name(machine.enumeration.records[a].description.view());
        KeywordUse& use = uses[k];
        if (std::find(use.names.begin(), use.names.end(), name) != use.names.end()) continue;
        use.names.push_back(name);
        if (InsideWord(list[k], lowered[a])) use.insideWord.push_back(name);
      }
      uses[k].machines += hit;
    }
    // Only the deciding keyword can change a verdict by going: without it the
    // search finds the next one, or none.
    const mirel::AdapterAssessment a = mirel::AssessAdapters(machine.enumeration.records, list);
    if (!a.keywordMatch) continue;
    const std::size_t k = a.keywordMatch->keywordIndex;
    mirel::KeywordList without;
    for (std::size_t j = 0; j < list.size(); ++j) {
      if (j != k) without.push_back(list[j]);
    }
    if (without.empty() || !mirel::AssessAdapters(machine.enumeration.records, without).unsupported) {
      uses[k].decides.push_back(m);
    }
  }
  return uses;
}

std::vector<Note> UseWarnings(const mirel::KeywordList& list, const std::vector<KeywordUse>& uses, bool corpus) {
  std::vector<Note> notes;
  for (std::size_t k = 0; k < list.size() && k < uses.size(); ++k) {
    const KeywordUse& use = uses[k];
    for (const std::u16string& name : use.insideWord) {
      mirel::AdapterName lowered;
      mirel::LowerAsciiInto(name, lowered);
      std::u16string word;
      InsideWord(list[k], lowered.view(), &word);
      notes.push_back({"keyword-inside-word", Element(k, list[k]) + " hits " + Quote(name) + " only inside the word " +
                                                  Quote(word)});
    }
    if (!corpus) continue;
    if (use.machines == 0) {
      notes.push_back({"keyword-no-hit", Element(k, list[k]) + " hits no adapter of the machines replayed"});
    } else if (use.decides.empty()) {
      notes.push_back({"keyword-decides-nothing", Element(k, list[k]) + " hits " + std::to_string(use.machines) +
                                                      (use.machines == 1 ? " machine" : " machines") +
                                                      ", but removing it would change no verdict"});
    }
  }
  return notes;
}

}  // namespace mirelprobe
