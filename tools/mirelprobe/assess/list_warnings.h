#pragma once
// Warnings about a keyword list: entries that will not do what they seem to, and,
// over the machines replayed, keywords that hit inside a word, hit nothing or
// decide no verdict. Every mode that takes a list gives them.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core_interface.h"
#include "machine.h"
#include "note.h"

namespace mirelprobe {

// The list the batch replays with, and what is known about it.
struct ListInUse {
  const mirel::KeywordList* keywords = nullptr;
  std::string source = "built-in";  // or "file"
  std::string file;                 // the --keywords file as shown
  std::vector<Note> warnings;       // about its entries
};

// explained[i]: entry i was already warned about (a JSON element that is no string).
// Warnings of one kind past the first few come as a count.
std::vector<Note> EntryWarnings(const mirel::KeywordList& list, const std::vector<bool>& explained = {});

// For each entry, the place of the first entry with the same text (its own when none).
std::vector<std::size_t> FirstOccurrences(const mirel::KeywordList& list);

// A name lowered as the module lowers it before it compares.
mirel::AdapterName LoweredName(std::u16string_view name);

// Whether the keyword occurs in the adapter's name as the module compares them
// (the name lowered, the keyword as it is).
bool Hits(std::u16string_view keyword, const AdapterRecord& adapter);

// Whether the adapter's lowered name holds one of the module's discrete keywords.
bool HasDiscreteKeyword(const AdapterRecord& adapter);

// Whether every occurrence of the keyword in the lowered name sits inside a word
// ("hd" in "uhd"); word, when given, gets the word around the first one.
bool InsideWord(std::u16string_view keyword, std::u16string_view loweredName, std::u16string* word = nullptr);
// The word around the keyword's first occurrence in a name as enumerated.
std::u16string WordAround(std::u16string_view keyword, std::u16string_view name);

// One keyword over the machines.
struct KeywordUse {
  static constexpr std::size_t kNoRepeat = static_cast<std::size_t>(-1);
  std::size_t machines = 0;                // with a hit in some adapter name
  std::vector<std::u16string> names;       // distinct names hit, as enumerated, first seen first
  std::vector<bool> inside;                // per name: every hit is inside a word
  std::size_t insideCount = 0;             // names hit only inside a word
  std::size_t decides = 0;                 // machines whose verdict changes without it
  // The place of an earlier entry with the same text, whose hits are this one's
  // (left empty here); such a repeat never decides.
  std::size_t repeats = kNoRepeat;
  std::unordered_set<std::u16string> known;  // names, each once
};

// What one machine adds to the uses: each distinct keyword hit with the names
// it hits, and the keyword whose removal would change its verdict. Machines
// whose enumeration failed take no part: no keyword decides for them.
struct KeywordHits {
  struct Hit {
    std::size_t keyword = 0;
    std::vector<std::u16string> names;  // as enumerated
    std::vector<bool> inside;           // beside names
  };
  std::vector<Hit> hits;
  bool decides = false;
  std::size_t decidingKeyword = 0;
};
KeywordHits MachineHits(const Machine& machine, const mirel::KeywordList& list,
                        const std::vector<std::size_t>& firstOccurrences);

// Uses with nothing counted yet, repeats marked.
std::vector<KeywordUse> NoUses(const mirel::KeywordList& list);
// Adds the hits of this many machines alike.
void AddHits(std::vector<KeywordUse>& uses, const KeywordHits& hits, std::size_t machines);

std::vector<KeywordUse> UseOfKeywords(const std::vector<const Machine*>& machines, const mirel::KeywordList& list);

// The use that holds entry k's hits: its own, or its first occurrence's.
const KeywordUse& HitsOf(const std::vector<KeywordUse>& uses, std::size_t k);

// Hits inside a word always; with corpus (more than one machine) also keywords
// that hit nothing and keywords whose removal changes no verdict. Repeats are
// left to EntryWarnings; warnings of one kind past the first few come as a count.
std::vector<Note> UseWarnings(const mirel::KeywordList& list, const std::vector<KeywordUse>& uses, bool corpus);

}  // namespace mirelprobe
