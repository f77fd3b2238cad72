#pragma once
// --keyword-report: each keyword of the list over a corpus of machines, with the
// machines and distinct adapter names it hits, the hits inside a word, and the
// verdicts that removing it would change.
#include <cstddef>
#include <string>
#include <vector>

#include "list_warnings.h"
#include "note.h"

namespace mirelprobe {

std::string KeywordReportText(const ListInUse& list, const std::vector<KeywordUse>& uses, std::size_t machines);
std::string KeywordReportJson(const ListInUse& list, const std::vector<KeywordUse>& uses, std::size_t machines,
                              const std::vector<Note>& warnings);

}  // namespace mirelprobe
