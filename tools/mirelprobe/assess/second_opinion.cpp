/*
 * Sets the keyword verdict on the first adapter against the adapter the system itself ranks first
 * for high performance. SecondOpinionOf first sorts out machines where no comparison is possible,
 * then Compare picks one of the remaining outcomes and writes a note for a disagreement. The
 * wording sits in the kOpinions table, read through RowOf, so texts, summaries and tallies follow
 * from the outcome alone. OpinionTally adds up the outcomes of many machines and prints them,
 * leaving the machines without a comparison to a line of their own.
 */
#include "second_opinion.h"

#include "hresult_names.h"
#include "list_warnings.h"
#include "text_format.h"

namespace mirelprobe {

namespace {

// None marks outcomes where nothing was compared. The stance decides whether OpinionText adds a
// prefix and which part of the tally a row goes to.
enum class Stance { None, Agrees, Disagrees };

// Each outcome once: its code, label, sentence and summary. The sentence of a
// comparison follows "agrees: discrete by keywords" (or "disagrees: ...").
struct OpinionRow {
  // Repeats the row's own place, so that RowsInOrder can check the table.
  Opinion opinion;
  const char* code;
  const char* label;
  Stance stance;
  const char* text;
  bool textNamesPreferred;  // the sentence ends with the system's choice, named
  const char* summary;
  bool summaryNumbersPreferred;  // the summary ends with the choice's index and ")"
};

// Indexed by the value of Opinion, so rows must stand in the order of the enum. A row whose text
// names the choice has to end ready for the name, and one whose summary numbers it ready for the
// index and a closing bracket.
constexpr OpinionRow kOpinions[] = {
    {Opinion::NotRecorded, "not-recorded", "no second opinion recorded", Stance::None, "no second opinion recorded",
     false, "no second opinion recorded", false},
    {Opinion::NoInterface, "no-interface", "no IDXGIFactory6", Stance::None,
     "none: the factory lacks IDXGIFactory6 (Windows before 10 1803)", false, "no second opinion (no IDXGIFactory6)",
     false},
    {Opinion::TooFewAdapters, "too-few-adapters", "fewer than two adapters", Stance::None,
     "none: fewer than two hardware adapters, so the system has no choice to make", false,
     "no second opinion (fewer than two adapters)", false},
    {Opinion::Unmatched, "unmatched", "choice not enumerated", Stance::None,
     "none: the system's high-performance choice is no adapter the enumeration described", false,
     "no second opinion (the system's choice was not enumerated)", false},
    {Opinion::AgreeDiscrete, "agree-discrete", "agree, discrete", Stance::Agrees,
     ", and the first adapter is the system's high-performance choice", false, "system agrees (discrete)", false},
    {Opinion::AgreeIntegrated, "agree-integrated", "agree, integrated", Stance::Agrees,
     ", and the system's high-performance choice is another, ", true, "system agrees (integrated)", false},
    {Opinion::DiscreteNotPreferred, "discrete-not-preferred", "discrete by keywords, not the system's choice",
     Stance::Disagrees, ", but the system's high-performance choice is another, ", true,
     "system disagrees (discrete by keywords, high-performance choice adapter ", true},
    {Opinion::PreferredNotDiscrete, "preferred-not-discrete", "the system's choice, not discrete by keywords",
     Stance::Disagrees, ", but the first adapter is the system's high-performance choice", false,
     "system disagrees (not discrete by keywords, yet the high-performance choice)", false},
    // Never an agreement: the customer's discrete GPU is there, and the verdict looks past it.
    {Opinion::DiscreteIgnored, "discrete-ignored", "a later discrete adapter the verdict ignores", Stance::Disagrees,
     ", but the system's high-performance choice is a later adapter with a discrete name, which the verdict ignores "
     "because only the first adapter's name counts: ",
     true, "system disagrees (a discrete adapter the verdict ignores, high-performance choice adapter ", true},
};
static_assert(sizeof kOpinions / sizeof kOpinions[0] == kOpinionCount, "a row for each outcome");

// Evaluated at compile time. RowOf does not search, so a row out of place would give one outcome
// the words of another.
constexpr bool RowsInOrder() {
  for (int i = 0; i < kOpinionCount; ++i) {
    if (static_cast<int>(kOpinions[i].opinion) != i) return false;
  }
  return true;
}
static_assert(RowsInOrder(), "an outcome is its row's place");

const OpinionRow& RowOf(Opinion o) {
  const int i = static_cast<int>(o);
  // A value outside the enum falls back to row 0, the one for NotRecorded.
  return kOpinions[i >= 0 && i < kOpinionCount ? i : 0];
}

// An entry with no index, or whose adapter was not described, counts as not software. The search
// for the system's choice therefore stops at it instead of passing over it.
bool IsSoftware(const Machine& m, const PreferenceEntry& e) {
  const AdapterRecord* r = e.hasIndex ? RecordOf(m, e.index) : nullptr;
  return r && HasSoftwareIds(*r);
}

std::string OrderText(const Machine& m, const PreferenceOrder& order) {
  if (order.adapters.empty()) return "none";
  std::string text;
  for (const PreferenceEntry& e : order.adapters) {
    if (!text.empty()) text += ", ";
    const AdapterRecord* r = e.hasIndex ? RecordOf(m, e.index) : nullptr;
    // An adapter without a record can only be named by its LUID.
    text += r ? "#" + std::to_string(r->index) + " " + Quote(r->description.view())
              : "LUID " + LuidText(e.luidHigh, e.luidLow) + " (not enumerated)";
  }
  // DXGI_ERROR_NOT_FOUND is how such a walk normally ends, so only another result is worth
  // showing.
  if (order.endResult != kDxgiErrorNotFound) text += "; ended with hr " + HresultText(order.endResult);
  return text;
}

}  // namespace

namespace {

// Whether the adapter's name, lowered as the module lowers it, holds a discrete keyword.
bool HasDiscreteName(const Machine& m, std::uint32_t index) {
  const AdapterRecord* r = RecordOf(m, index);
  return r && HasDiscreteKeyword(*r);
}

// PreferredNotDiscrete: what the first adapter was preferred to, the next hardware
// adapter in the order, else any other hardware adapter.
void FindOther(const Machine& m, const std::vector<PreferenceEntry>& order, std::size_t at, SecondOpinion& s) {
  // Starts behind the preferred entry, and hasOther in the condition ends the loop at the first
  // match.
  for (std::size_t i = at + 1; i < order.size() && !s.hasOther; ++i) {
    if (order[i].hasIndex && !IsSoftware(m, order[i])) {
      s.hasOther = true;
      s.otherIndex = order[i].index;
    }
  }
  const std::vector<AdapterRecord>& records = m.enumeration.records;
  // Used when the order names no other hardware adapter by index. Place 0 is skipped, being the
  // first adapter itself. That one is hardware here, and SecondOpinionOf lets only machines with
  // at least two hardware adapters through, so after this loop otherIndex is set.
  for (std::size_t i = 1; i < records.size() && !s.hasOther; ++i) {
    if (!HasSoftwareIds(records[i])) {
      s.hasOther = true;
      s.otherIndex = records[i].index;
    }
  }
}

// The four outcomes of a comparison, with the note of a disagreement.
void Compare(const Machine& m, const std::vector<PreferenceEntry>& order, std::size_t at, SecondOpinion& s) {
  // Two yes-or-no answers make the cases: whether the keywords call the first adapter discrete,
  // and whether the system prefers it. A discrete name on the preferred adapter splits off one
  // more.
  const bool preferred = s.preferredIndex == s.firstIndex;
  const std::string first = AdapterNamed(m, s.firstIndex);
  if (s.keywordsDiscrete && preferred) {
    s.opinion = Opinion::AgreeDiscrete;
  } else if (!s.keywordsDiscrete && !preferred && HasDiscreteName(m, s.preferredIndex)) {
    // Tested before the plain integrated agreement, which would otherwise swallow it. With first
    // adapter 0 not discrete, and the choice adapter 1 with a discrete keyword in its name, the
    // outcome is this one.
    s.opinion = Opinion::DiscreteIgnored;
    s.notes.push_back({OpinionCode(s.opinion),
                       "the system's high-performance choice, " + AdapterNamed(m, s.preferredIndex) +
                           ", has a discrete name, but the DLL judges only the first adapter, " + first +
                           ", so it answers not discrete"});
  } else if (!s.keywordsDiscrete && !preferred) {
    // Here the preferred adapter has no discrete keyword in its name either, so the verdict
    // overlooks nothing that the keywords know.
    s.opinion = Opinion::AgreeIntegrated;
  } else if (s.keywordsDiscrete) {
    s.opinion = Opinion::DiscreteNotPreferred;
    s.notes.push_back({OpinionCode(s.opinion), "the first adapter, " + first +
                                                   ", is discrete by keywords, but the system's high-performance "
                                                   "choice is another: " + AdapterNamed(m, s.preferredIndex)});
  } else {
    s.opinion = Opinion::PreferredNotDiscrete;
    // Has to run before the note is built, since the note names otherIndex.
    FindOther(m, order, at, s);
    s.notes.push_back({OpinionCode(s.opinion),
                       "the first adapter, " + first + ", is the system's high-performance choice, ahead of " +
                           AdapterNamed(m, s.otherIndex) + ", but no discrete keyword is in its name"});
  }
}

}  // namespace

// The checks run from the least known to the most: the recorded state, then the number of
// adapters, then the system's choice. The first that fails fixes the outcome, and preferredIndex
// means something only when hasPreferred is set.
SecondOpinion SecondOpinionOf(const Machine& m, bool keywordsDiscrete) {
  SecondOpinion s;
  s.keywordsDiscrete = keywordsDiscrete;
  const std::vector<AdapterRecord>& records = m.enumeration.records;
  // An enumeration that failed or was cut short gives no first adapter, even if it left records
  // behind.
  if (!records.empty() && !m.FactoryFailed() && !m.Interrupted()) {
    s.hasFirst = true;
    s.firstIndex = records.front().index;
  }
  switch (m.preference.state) {
    case GpuPreference::State::NotRecorded:
      s.opinion = Opinion::NotRecorded;
      return s;
    case GpuPreference::State::NoInterface:
      s.opinion = Opinion::NoInterface;
      return s;
    case GpuPreference::State::Recorded:
      break;
  }
  std::size_t hardware = 0;
  // Adds 1 for each adapter without the software ids. One GPU beside the software adapter makes 1,
  // which is too few to compare.
  for (const AdapterRecord& r : records) hardware += !HasSoftwareIds(r);
  if (!s.hasFirst || hardware < 2) {
    s.opinion = Opinion::TooFewAdapters;
    return s;
  }
  // The software render adapter is every system's last resort, never its choice.
  const std::vector<PreferenceEntry>& order = m.preference.highPerformance.adapters;
  std::size_t at = 0;
  while (at < order.size() && IsSoftware(m, order[at])) ++at;
  // at reaches the end when the order is empty or holds software adapters only. An entry without
  // an index is a choice the enumeration has no adapter for.
  if (at == order.size() || !order[at].hasIndex) {
    s.opinion = Opinion::Unmatched;
    return s;
  }
  // From here on the outcome is one of the compared ones.
  s.hasPreferred = true;
  s.preferredIndex = order[at].index;
  Compare(m, order, at, s);
  return s;
}

bool Compared(Opinion o) { return RowOf(o).stance != Stance::None; }

bool Disagrees(Opinion o) { return RowOf(o).stance == Stance::Disagrees; }

// Compare gives its notes the code of their outcome, so the code is enough to recognise them. A
// note with any other code is no disagreement.
bool IsDisagreementNote(const Note& n) {
  for (const OpinionRow& row : kOpinions) {
    if (n.code == row.code) return row.stance == Stance::Disagrees;
  }
  return false;
}

const char* OpinionCode(Opinion o) { return RowOf(o).code; }

const char* OpinionLabel(Opinion o) { return RowOf(o).label; }

// Without a record the text is just the number, as in "adapter 2".
std::string AdapterNamed(const Machine& m, std::uint32_t index) {
  const AdapterRecord* r = RecordOf(m, index);
  return "adapter " + std::to_string(index) + (r ? " " + Quote(r->description.view()) : std::string());
}

std::string OpinionText(const Machine& m, const SecondOpinion& s) {
  const OpinionRow& row = RowOf(s.opinion);
  // These rows hold a whole sentence; the others continue the prefix built below.
  if (row.stance == Stance::None) return row.text;
  std::string text = std::string(row.stance == Stance::Agrees ? "agrees: " : "disagrees: ") +
                     (s.keywordsDiscrete ? "discrete by keywords" : "not discrete by keywords") + row.text;
  // Gives, for instance, "agrees: not discrete by keywords, and the system's high-performance
  // choice is another, adapter 1" and then the quoted name.
  if (row.textNamesPreferred) text += AdapterNamed(m, s.preferredIndex);
  return text;
}

std::string OpinionSummary(const SecondOpinion& s) {
  const OpinionRow& row = RowOf(s.opinion);
  std::string text = row.summary;
  // Completes the bracket the row leaves open, as in "high-performance choice adapter 1)".
  if (row.summaryNumbersPreferred) text += std::to_string(s.preferredIndex) + ")";
  return text;
}

// Counts from 1, which leaves 0 for an adapter the order does not hold. Software adapters and
// entries without an index take up a rank too.
std::size_t PreferenceRank(const PreferenceOrder& order, std::uint32_t index) {
  for (std::size_t i = 0; i < order.adapters.size(); ++i) {
    if (order.adapters[i].hasIndex && order.adapters[i].index == index) return i + 1;
  }
  return 0;
}

std::string PreferenceLines(const Machine& m, const SecondOpinion& s) {
  std::string out = "System GPU preference (IDXGIFactory6):\n";
  // Without a recorded preference there are no orders to print, so the first two cases return
  // early.
  switch (m.preference.state) {
    case GpuPreference::State::NotRecorded:
      out += "  no second opinion recorded\n";
      return out;
    case GpuPreference::State::NoInterface:
      out += "  none: the factory lacks IDXGIFactory6 (QueryInterface: hr " + HresultText(m.preference.queryResult) +
             ")\n";
      return out;
    case GpuPreference::State::Recorded:
      break;
  }
  out += "  high performance: " + OrderText(m, m.preference.highPerformance) + "\n";
  out += "  minimum power:    " + OrderText(m, m.preference.minimumPower) + "\n";
  out += "  second opinion:   " + OpinionText(m, s) + "\n";
  return out;
}

void OpinionTally::Add(const std::string& file, const SecondOpinion& s) {
  // counts is indexed by the value of the outcome, the same order the table has.
  ++counts[static_cast<int>(s.opinion)];
  // A fleet's disagreements are counted; only the first few are named.
  std::vector<Listed>* list = s.opinion == Opinion::DiscreteNotPreferred   ? &discreteNotPreferred
                              : s.opinion == Opinion::PreferredNotDiscrete ? &preferredNotDiscrete
                              : s.opinion == Opinion::DiscreteIgnored      ? &discreteIgnored
                                                                           : nullptr;
  // Past kMostListed only the count goes on rising, and Text reports the difference as "and N
  // more". An outcome that is no disagreement has no list.
  if (list && list->size() < kMostListed) list->push_back({file, s.notes.empty() ? std::string() : s.notes.front().text});
}

std::string OpinionTally::WithoutText() const {
  std::string none;
  for (const OpinionRow& row : kOpinions) {
    // Leaves out the compared outcomes, which Text prints itself, and those that never occurred.
    if (row.stance != Stance::None || !Count(row.opinion)) continue;
    none += (none.empty() ? "" : ", ") + std::string(row.label) + " " + std::to_string(Count(row.opinion));
  }
  return none;
}

std::string OpinionTally::Text() const {
  std::size_t machines = 0;
  for (std::size_t n : counts) machines += n;
  // A corpus of older snapshots has nothing to say here.
  if (machines == Count(Opinion::NotRecorded)) return {};
  std::string out = "\nSecond opinion, the keyword verdict against the system's high-performance choice:\n";
  for (const OpinionRow& row : kOpinions) {
    if (row.stance == Stance::None) continue;
    const Opinion o = row.opinion;
    const std::string label = OpinionLabel(o);
    const std::string n = std::to_string(Count(o));
    // Pads label and number to 56 columns together: "agree, discrete" with 12 takes 15 + 2,
    // leaving 39 spaces. The comparison comes first because the subtraction is unsigned and would
    // wrap for a long label, which gets a single space instead.
    out += "  " + label + std::string(label.size() + n.size() < 56 ? 56 - label.size() - n.size() : 1, ' ') + n + "\n";
  }
  const std::string none = WithoutText();
  if (!none.empty()) out += "  without a second opinion: " + none + "\n";
  // A list added to Add needs its pair here as well, or its machines are counted but not named.
  const std::pair<Opinion, const std::vector<Listed>*> lists[] = {
      {Opinion::DiscreteNotPreferred, &discreteNotPreferred},
      {Opinion::PreferredNotDiscrete, &preferredNotDiscrete},
      {Opinion::DiscreteIgnored, &discreteIgnored}};
  for (const auto& list : lists) {
    if (list.second->empty()) continue;
    std::string title = OpinionLabel(list.first);
    // The arithmetic holds only for a lower-case ASCII letter, so the label of a listed outcome
    // must begin with one: 'd' becomes 'D'.
    title[0] = static_cast<char>(title[0] - 'a' + 'A');
    out += "\n" + title + " (" + std::to_string(Count(list.first)) + "):\n";
    for (const Listed& m : *list.second) out += "  " + m.file + ": " + m.note + "\n";
    if (Count(list.first) > list.second->size()) {
      out += "  and " + std::to_string(Count(list.first) - list.second->size()) + " more\n";
    }
  }
  return out;
}

}  // namespace mirelprobe
