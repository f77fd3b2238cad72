#pragma once
// Warnings about a keyword list: entries that will not do what they seem to, and,
// over the machines replayed, keywords that hit inside a word, hit nothing or
// decide no verdict. Every mode that takes a list gives them.
#include <cstddef>
#include <string>
#include <string_view>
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
std::vector<Note> EntryWarnings(const mirel::KeywordList& list, const std::vector<bool>& explained = {});

// Whether the keyword occurs in the adapter's name as the module compares them
// (the name lowered, the keyword as it is).
bool Hits(std::u16string_view keyword, const AdapterRecord& adapter);

// Whether every occurrence of the keyword in the lowered name sits inside a word
// ("hd" in "uhd"); word, when given, gets the word around the first one.
bool InsideWord(std::u16string_view keyword, std::u16string_view loweredName, std::u16string* word = nullptr);

// One keyword over the machines.
struct KeywordUse {
  std::size_t machines = 0;                // with a hit in some adapter name
  std::vector<std::u16string> names;       // distinct names hit, as enumerated, first seen first
  std::vector<std::u16string> insideWord;  // those of them where every hit is inside a word
  std::vector<std::size_t> decides;        // machines (by position) whose verdict changes without it
};

// Machines whose enumeration failed take no part: no keyword decides for them.
std::vector<KeywordUse> UseOfKeywords(const std::vector<const Machine*>& machines, const mirel::KeywordList& list);

// Hits inside a word always; with corpus (more than one machine) also keywords
// that hit nothing and keywords whose removal changes no verdict.
std::vector<Note> UseWarnings(const mirel::KeywordList& list, const std::vector<KeywordUse>& uses, bool corpus);

}  // namespace mirelprobe
