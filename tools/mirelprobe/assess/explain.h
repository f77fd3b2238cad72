#pragma once
// The assessment of one machine with its reasons, in the terms the reports print.
#include <cstdint>
#include <string>
#include <vector>

#include "core_interface.h"
#include "machine.h"
#include "note.h"

namespace mirelprobe {

// The three answers of GetDiscreteGraphicsInfo.
struct Verdict {
  bool discrete = false;
  bool unsupported = false;
  bool nameWritten = false;  // false: the buffer was left untouched (or given nothing)
  std::string name;          // the bytes written, at most 500
};

bool operator==(const Verdict& a, const Verdict& b);
inline bool operator!=(const Verdict& a, const Verdict& b) { return !(a == b); }

// One reason, with the stable code the --json report uses.
struct Reason {
  std::string rule;
  std::string text;  // one line for people
  bool hasAdapter = false;
  std::uint32_t adapter = 0;
  std::u16string keyword;  // the keyword that matched, when one did
  std::size_t place = 0;   // its place in the list, from 1 (unsupported keywords)
};

struct Explanation {
  Verdict verdict;
  Reason discrete;
  std::vector<Reason> unsupported;  // never empty: rule "none" when the flag stays false
  Reason name;
  Reason factory;  // which factory interface was asked for, and why
  std::vector<Note> notes;
};

// Runs the module's assessment over the machine and the list and explains it.
Explanation Explain(const Machine& machine, const mirel::KeywordList& keywords);

}  // namespace mirelprobe
