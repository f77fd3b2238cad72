#pragma once
// --keyword-report: each keyword of the list over a corpus of machines, with the
// machines and distinct adapter names it hits, the hits inside a word, and the
// verdicts that removing it would change.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "json_util.h"
#include "list_warnings.h"
#include "note.h"

namespace mirelprobe {

std::string KeywordReportText(const ListInUse& list, const std::vector<KeywordUse>& uses, std::size_t machines);
// more: members the batch adds after the report (the comparison with an expect file).
std::string KeywordReportJson(const ListInUse& list, const std::vector<KeywordUse>& uses, std::size_t machines,
                              const std::vector<Note>& warnings, const std::function<void(JsonWriter&)>& more = {});

}  // namespace mirelprobe
