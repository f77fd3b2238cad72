#pragma once
// The "debug.log" a host's folder holds: each GetDiscreteGraphicsInfo call the
// DLL logged, as the machine it enumerated, so that a call replays like a
// snapshot. The log tells the names in order, the description and factory
// failures and an exception; it does not tell adapter ids, the Windows version
// or the list the host set.
#include <cstddef>
#include <string>
#include <vector>

#include "machine.h"

namespace mirelprobe {

// Far beyond a log of years of calls, small enough to hold.
constexpr std::size_t kMaxDebugLogBytes = 64u << 20;

struct LoggedCall {
  std::size_t line = 0;       // the physical line of its first line in the log, from 1
  std::string loggedAt;       // that line's local time stamp as logged: "2024/01/05 09:03:07"
  bool startMissing = false;  // the log does not show its start (it begins inside the call)
  bool cutAtEnd = false;      // the log stops inside its last line, so more may have followed
  Machine machine;            // the adapters in order; ids and the Windows version unknown
};

struct DebugLogRead {
  std::vector<LoggedCall> calls;
  std::size_t lines = 0;               // physical lines
  std::size_t otherLines = 0;          // lines of other writers, skipped
  std::size_t continuationLines = 0;   // lines taken into the name before them (a name with CR or LF)
  bool crlf = false;                   // every line ended in CR LF, and one CR each was dropped
};

// Whether UTF-8 text is a log rather than a JSON document: it does not open with
// "{" and a line of it has the log's prefix.
bool LooksLikeDebugLog(const std::string& utf8);

DebugLogRead ReadDebugLog(const std::string& utf8);

}  // namespace mirelprobe
