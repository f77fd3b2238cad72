/*
 * Sorts machines into groups by a text key and puts each group into words. Find joins the kind,
 * the differences and the reason on either side into one key, so machines that agree on all of
 * them share a Group, which keeps the first one's verdicts. Count then adds a machine to the group
 * Find returned, and Sorted, Machines and Count by kind walk the same map for the report.
 * Differences supplies the texts that describe a flip.
 */
#include "batch_groups.h"

#include <algorithm>

#include "text_format.h"

namespace mirelprobe {

namespace {


// What tells groups apart: the reason (rule, keyword, adapter name), and for a
// new or removed machine the answers too; never the machine's own name.
std::string SideKey(const ExpectedVerdict& v, bool answers) {
  return (answers ? YesNo(v.verdict.discrete) + "," + YesNo(v.verdict.unsupported) + "," : std::string()) +
         WhyGroupText(v.why);
}

}  // namespace

const char* GroupKindCode(GroupKind k) {
  switch (k) {
    case GroupKind::kFlip: return "flip";
    case GroupKind::kReason: return "reason";
    case GroupKind::kNew: return "new";
    case GroupKind::kRemoved: return "removed";
  }
  // Reached only by a value outside the four kinds.
  return "flip";
}

// A null side leaves its part of the key empty. The reference stays good while later groups are
// added, as a std::map does not move its elements.
Group& Groups::Find(GroupKind kind, const ExpectedVerdict* before, const ExpectedVerdict* after,
                    const std::vector<std::string>& differences) {
  std::string key = GroupKindCode(kind);
  for (const std::string& d : differences) key += "\n" + d;
  const bool answers = kind == GroupKind::kNew || kind == GroupKind::kRemoved;
  key += "\n" + (before ? SideKey(*before, answers) : std::string()) + "\n" +
         (after ? SideKey(*after, answers) : std::string());
  // An existing group comes back untouched, so the verdicts kept stay those of its first machine.
  auto [it, fresh] = groups_.try_emplace(key);
  Group& g = it->second;
  if (fresh) {
    g.kind = kind;
    if (before) g.before = *before;
    if (after) g.after = *after;
    g.differences = differences;
  }
  return g;
}

void Groups::Count(Group& g, const std::string& machine) {
  ++g.count;
  // The count goes up even when the name is dropped: seven machines with five names kept let
  // GroupMachines write "and 2 more".
  if (all_ || g.machines.size() < kFewMachines) g.machines.push_back(machine);
}

std::vector<const Group*> Groups::Sorted(GroupKind kind) const {
  // In the map's order of keys, then biggest first: a plain sort on both, which
  // needs no buffer that memory running out could take away.
  std::vector<std::pair<const Group*, std::size_t>> order;
  for (const auto& [key, g] : groups_) {
    if (g.kind == kind) order.emplace_back(&g, order.size());
  }
  // The second member is the place in key order and settles ties: counts 3, 8, 3 come out as 8,
  // then the two 3s as they stood.
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    return a.first->count != b.first->count ? a.first->count > b.first->count : a.second < b.second;
  });
  std::vector<const Group*> out;
  for (const auto& [g, place] : order) out.push_back(g);
  return out;
}

std::size_t Groups::Machines(GroupKind kind) const {
  std::size_t n = 0;
  for (const auto& [key, g] : groups_) n += g.kind == kind ? g.count : 0;
  return n;
}

std::size_t Groups::Count(GroupKind kind) const {
  std::size_t n = 0;
  for (const auto& [key, g] : groups_) n += g.kind == kind;
  return n;
}

std::string GroupText(const Group& g) {
  auto verdictText = [](const ExpectedVerdict& v) {
    return "discrete " + YesNo(v.verdict.discrete) + ", unsupported " + YesNo(v.verdict.unsupported) + ", " +
           WhyGroupText(v.why);
  };
  switch (g.kind) {
    case GroupKind::kFlip: {
      std::string what;
      for (const std::string& d : g.differences) what += (what.empty() ? "" : "; ") + d;
      return what + "; before: " + WhyGroupText(g.before.why) + "; now: " + WhyGroupText(g.after.why);
    }
    case GroupKind::kReason:
      return "unsupported " + YesNo(g.after.verdict.unsupported) + " still; before: " + WhyGroupText(g.before.why) +
             "; now: " + WhyGroupText(g.after.why);
    case GroupKind::kNew:
      return verdictText(g.after);
    case GroupKind::kRemoved:
      return verdictText(g.before);
  }
  return std::string();
}

std::vector<std::string> Differences(const Verdict& got, const Verdict& want) {
  std::vector<std::string> d;
  if (got.discrete != want.discrete) d.push_back("discrete " + YesNo(got.discrete) + ", expected " + YesNo(want.discrete));
  if (got.unsupported != want.unsupported) {
    d.push_back("unsupported " + YesNo(got.unsupported) + ", expected " + YesNo(want.unsupported));
  }
  // When neither side wrote a name, the name fields are not compared.
  if (got.nameWritten != want.nameWritten || (got.nameWritten && got.name != want.name)) {
    d.push_back("name " + (got.nameWritten ? Quote(got.name) : std::string("(not written)")) + ", expected " +
                (want.nameWritten ? Quote(want.name) : std::string("(not written)")));
  }
  return d;
}

}  // namespace mirelprobe
