#pragma once
// The answers of a batch that grow with the corpus, kept as groups: machines
// whose verdict flipped, whose reason changed without a flip, that are new or
// were removed, grouped by the reason before and after (rule, keyword, adapter
// name) and counted. A group keeps all its machines' names only when they are
// asked for; else the first few replayed.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "expect_file.h"
#include "explain.h"

namespace mirelprobe {

enum class GroupKind { kFlip, kReason, kNew, kRemoved };

// "flip", "reason", "new", "removed".
const char* GroupKindCode(GroupKind k);

struct Group {
  GroupKind kind = GroupKind::kFlip;
  // Its first machine's verdicts; what the group shares is the reason of each
  // (and for new and removed machines the answers too).
  ExpectedVerdict before;  // all but a new machine's
  ExpectedVerdict after;   // all but a removed machine's
  bool HasBefore() const { return kind != GroupKind::kNew; }
  bool HasAfter() const { return kind != GroupKind::kRemoved; }
  std::vector<std::string> differences;  // flip: how the verdict differs
  std::size_t count = 0;
  std::vector<std::string> machines;  // as replayed: all, or the first kFewMachines
};

class Groups {
 public:
  // A group names its machines in text when it has at most this many.
  static constexpr std::size_t kFewMachines = 5;

  explicit Groups(bool allMachines) : all_(allMachines) {}

  // The group of this kind, before and after (made when new), and one more machine in it.
  Group& Find(GroupKind kind, const ExpectedVerdict* before, const ExpectedVerdict* after,
              const std::vector<std::string>& differences);
  void Count(Group& g, const std::string& machine);
  void Add(GroupKind kind, const ExpectedVerdict* before, const ExpectedVerdict* after,
           const std::vector<std::string>& differences, const std::string& machine) {
    Count(Find(kind, before, after, differences), machine);
  }

  // Biggest first; equal counts in the order of their keys.
  std::vector<const Group*> Sorted(GroupKind kind) const;
  std::size_t Machines(GroupKind kind) const;
  std::size_t Count(GroupKind kind) const;

 private:
  bool all_;
  std::map<std::string, Group> groups_;
};

// What a group's machines have in common, on one line: "unsupported no,
// expected yes; before: keyword "g41" in "Intel G41"; now: rule none".
std::string GroupText(const Group& g);

// A group's machines for people, "a, b, and 3 more", each as show gives it.
template <class Show>
std::string GroupMachines(const Group& g, Show show) {
  std::string names;
  for (const std::string& m : g.machines) names += (names.empty() ? "" : ", ") + show(m);
  if (g.count > g.machines.size()) names += ", and " + std::to_string(g.count - g.machines.size()) + " more";
  return names;
}

// How a verdict differs from the one expected, one text per answer that differs.
std::vector<std::string> Differences(const Verdict& got, const Verdict& want);

}  // namespace mirelprobe
