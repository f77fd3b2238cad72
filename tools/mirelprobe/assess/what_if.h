#pragma once
// A replayed report judged twice: with the list it recorded, which must give the
// verdict it recorded, and with the list in use. Only the second may differ by
// choice: that is a what-if, not a fault of the report.
#include <string>
#include <vector>

#include "core_interface.h"
#include "explain.h"

namespace mirelprobe {

enum class ReplayOutcome {
  Same,     // the list in use gives the recorded verdict
  Differs,  // the recorded list does not give the recorded verdict
  WhatIf,   // the recorded list gives it; the list in use gives another
};

// `own`: the verdict of the recorded list now; `inUse`: that of the list in use.
ReplayOutcome JudgeReplay(const Verdict& recorded, const Verdict& own, const Verdict& inUse);

// The list in use against the recorded one, each side in its own list's order,
// repeats once.
struct KeywordChange {
  std::vector<std::u16string> added;
  std::vector<std::u16string> removed;
};
KeywordChange CompareKeywordLists(const mirel::KeywordList& recorded, const mirel::KeywordList& inUse);

// The changed keywords that decide the unsupported flag: an added one that the
// list in use finds, a removed one that the recorded list found (null: none).
struct DecidingChange {
  const Reason* added = nullptr;    // a reason of the list in use
  const Reason* removed = nullptr;  // a reason of the recorded list
};
DecidingChange DecidingKeywords(const KeywordChange& change, const Explanation& own, const Explanation& inUse);

}  // namespace mirelprobe
