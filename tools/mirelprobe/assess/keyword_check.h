#pragma once
// Says whether UpdateUnsupportVGA would take a text, and why not: the DLL itself
// ignores an unusable text without a word.
#include <string>
#include <vector>

#include "core_interface.h"
#include "note.h"
#include "text_format.h"

namespace mirelprobe {

struct KeywordCheck {
  bool usable = false;
  bool withinLimits = true;        // false: past the tool's own limits (reason says which), never parsed
  std::string reason;              // when !usable: why the DLL would ignore the text
  std::vector<Note> notes;         // when usable: entries that will not do what they seem to, all of them
  mirel::KeywordList entries;      // when usable: the list the DLL ends up with
};

// fileBytes: the file as read; the DLL sees the text only up to a NUL byte. A text
// nested deeper than kMostJsonDepth or with more than kMostKeywordValues values
// is refused before the list is built.
KeywordCheck CheckKeywordText(const std::string& fileBytes);

}  // namespace mirelprobe
