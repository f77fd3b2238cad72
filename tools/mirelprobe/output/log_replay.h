#pragma once
// The replay of a debug.log: each logged GetDiscreteGraphicsInfo call judged
// with the list in use, as text, one line per call, --json or a page.
#include <string>
#include <vector>

#include "core_interface.h"
#include "debug_log.h"
#include "explain.h"
#include "note.h"

namespace mirelprobe {

struct LogReplayInput {
  std::string source;    // the log as shown
  std::string encoding;  // of the file: "UTF-8", "UTF-16LE with BOM", ...
  const DebugLogRead* log = nullptr;
  const mirel::KeywordList* keywords = nullptr;
  std::string keywordSource = "built-in";  // or "file"
  std::string keywordFile;
  std::vector<Note> keywordNotes;
  unsigned width = 0;  // of the text; 0: no wrapping
};

// Each call's explanation, in the log's order.
std::vector<Explanation> ExplainCalls(const LogReplayInput& in);

// What a debug.log cannot tell, in words, for every form of the replay.
std::vector<std::string> NotInLog(const LogReplayInput& in);

// "call 2 (line 7, logged 2024/01/05 09:03:07)", with what the log does not show of it.
std::string CallTitle(const LoggedCall& call, std::size_t number);

std::string LogHumanReport(const LogReplayInput& in, const std::vector<Explanation>& calls);
std::string LogSummary(const LogReplayInput& in, const std::vector<Explanation>& calls);
std::string LogJsonReport(const LogReplayInput& in, const std::vector<Explanation>& calls);
std::string LogHtmlPage(const LogReplayInput& in, const std::vector<Explanation>& calls);

}  // namespace mirelprobe
