#include "what_if.h"

#include <algorithm>
#include <unordered_set>

namespace mirelprobe {

namespace {

std::vector<std::u16string> Missing(const mirel::KeywordList& from, const mirel::KeywordList& in) {
  const std::unordered_set<std::u16string_view> present(in.begin(), in.end());
  std::unordered_set<std::u16string_view> seen;
  std::vector<std::u16string> out;
  for (std::u16string_view k : from) {
    if (!present.count(k) && seen.insert(k).second) out.emplace_back(k);
  }
  return out;
}

const Reason* KeywordReasonIn(const Explanation& e, const std::vector<std::u16string>& changed) {
  for (const Reason& r : e.unsupported) {
    if (r.rule == "keyword" && std::find(changed.begin(), changed.end(), r.keyword) != changed.end()) return &r;
  }
  return nullptr;
}

}  // namespace

ReplayOutcome JudgeReplay(const Verdict& recorded, const Verdict& own, const Verdict& inUse) {
  if (own != recorded) return ReplayOutcome::Differs;
  return inUse == recorded ? ReplayOutcome::Same : ReplayOutcome::WhatIf;
}

KeywordChange CompareKeywordLists(const mirel::KeywordList& recorded, const mirel::KeywordList& inUse) {
  return {Missing(inUse, recorded), Missing(recorded, inUse)};
}

DecidingChange DecidingKeywords(const KeywordChange& change, const Explanation& own, const Explanation& inUse) {
  return {KeywordReasonIn(inUse, change.added), KeywordReasonIn(own, change.removed)};
}

}  // namespace mirelprobe
