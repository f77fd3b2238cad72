#pragma once
// The system's GPU preference (IDXGIFactory6) beside the keyword verdict: whether
// the first adapter, which the DLL judges by its name, is the one Windows itself
// would pick for high performance. None of it changes the DLL's answers.
#include <cstdint>
#include <string>
#include <vector>

#include "core_interface.h"
#include "machine.h"
#include "note.h"

namespace mirelprobe {

// A DXGI that never ends an order is cut off here, as the context pass is.
constexpr std::size_t kMostPreferenceAdapters = 256;

enum class Opinion {
  NotRecorded,       // the snapshot has no preference (older tools, or the pass failed)
  NoInterface,       // the factory lacks IDXGIFactory6
  TooFewAdapters,    // fewer than two adapters besides the software render adapter
  Unmatched,         // the high-performance choice is no adapter the enumeration described
  AgreeDiscrete,     // discrete by keywords, and the system's high-performance choice
  AgreeIntegrated,   // neither, and the system's choice has no discrete name either
  DiscreteNotPreferred,  // discrete by keywords, but the system prefers another adapter
  PreferredNotDiscrete,  // the system's high-performance choice, but no discrete keyword
  DiscreteIgnored,       // not discrete by keywords; the system prefers a later adapter with a discrete name
};

constexpr int kOpinionCount = static_cast<int>(Opinion::DiscreteIgnored) + 1;

struct SecondOpinion {
  Opinion opinion = Opinion::NotRecorded;
  bool keywordsDiscrete = false;
  bool hasFirst = false;  // the first described adapter, which the keywords judged
  std::uint32_t firstIndex = 0;
  bool hasPreferred = false;  // the system's high-performance choice
  std::uint32_t preferredIndex = 0;
  bool hasOther = false;  // PreferredNotDiscrete: the adapter the first was preferred to
  std::uint32_t otherIndex = 0;
  std::vector<Note> notes;  // a disagreement, with both names
};

SecondOpinion SecondOpinionOf(const Machine& m, bool keywordsDiscrete);

// Whether the opinion compares the two verdicts (one of the four table rows).
bool Compared(Opinion o);
bool Disagrees(Opinion o);
// Whether the note is one of a disagreement's (its code is the outcome's).
bool IsDisagreementNote(const Note& n);

// "agree-discrete", "not-recorded", ...: the --json code.
const char* OpinionCode(Opinion o);
// "agree, discrete", "no second opinion recorded", ...: a short label for tables.
const char* OpinionLabel(Opinion o);
// One sentence that says what the system thinks of the first adapter.
std::string OpinionText(const Machine& m, const SecondOpinion& s);
// For --summary: "system agrees (discrete)", "no second opinion recorded", ...
std::string OpinionSummary(const SecondOpinion& s);

// 1-based place of the adapter in the order, 0 when it is not there.
std::size_t PreferenceRank(const PreferenceOrder& order, std::uint32_t index);

// The name of the described adapter with this index, quoted; "adapter N" alone when it has none.
std::string AdapterNamed(const Machine& m, std::uint32_t index);

// The report's lines about the preference, each ending in a line feed.
std::string PreferenceLines(const Machine& m, const SecondOpinion& s);

// The second opinions of a corpus: a count for each, and the machines of each disagreement.
struct OpinionTally {
  struct Listed {
    std::string file;
    std::string note;
  };
  static constexpr std::size_t kMostListed = 20;
  std::size_t counts[kOpinionCount] = {};
  // The first kMostListed of each disagreement.
  std::vector<Listed> discreteNotPreferred;
  std::vector<Listed> preferredNotDiscrete;
  std::vector<Listed> discreteIgnored;

  void Add(const std::string& file, const SecondOpinion& s);
  std::size_t Count(Opinion o) const { return counts[static_cast<int>(o)]; }
  // "no second opinion recorded 3, fewer than two adapters 1": the machines without one.
  std::string WithoutText() const;
  // The table and the lists, for the batch's text output.
  std::string Text() const;
};

}  // namespace mirelprobe
