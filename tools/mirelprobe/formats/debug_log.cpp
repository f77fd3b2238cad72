/*
 * Rebuilds the logged calls from a log's text, one line at a time. ReadDebugLog splits the text,
 * settles whether CRs were added to the line ends, then feeds the lines to Reader in order.
 * ParsePrefix takes a line apart and Classify matches it to a probe site; Reader then opens a
 * call, adds to it or closes it. A name is held back until the next prefixed line or the end,
 * since lines without a prefix may continue it. The parsed pieces are views into the text, and
 * what a call keeps is copied out of them.
 */
#include "debug_log.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "core_interface.h"

namespace mirelprobe {

namespace {

bool Digits(std::string_view s, std::size_t at, std::size_t count) {
  if (at + count > s.size()) return false;
  for (std::size_t i = at; i < at + count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

// A line as the DLL's log facility writes it:
// "[" year "/" MM "/" DD " " hh ":" mm ":" ss ":" SEVERITY ":" base "(" line ")] " text.
struct Prefixed {
  std::string_view stamp;  // "2024/01/05 09:03:07"
  std::string_view severity;
  std::string_view base;
  long line = 0;
  std::string_view text;
};

// On false, out may be partly filled. The views in it point into s.
bool ParsePrefix(std::string_view s, Prefixed& out) {
  if (s.empty() || s[0] != '[') return false;
  std::size_t at = 1;
  while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
  if (at == 1) return false;
  // "/MM/DD hh:mm:ss:" after the year
  static constexpr char kShape[] = "/00/00 00:00:00:";
  // Less the terminating NUL, which leaves 16 characters.
  const std::size_t shape = sizeof kShape - 1;
  if (at + shape > s.size()) return false;
  for (std::size_t i = 0; i < shape; ++i) {
    const char c = s[at + i];
    // A '0' in the shape takes any digit, other characters must match exactly; values such as
    // month 13 are not checked.
    if (kShape[i] == '0' ? !Digits(s, at + i, 1) : c != kShape[i]) return false;
  }
  // Leaves out the "[" and the last colon: with a four-digit year at is 5, so 5 + 16 - 2 = 19
  // characters are taken.
  out.stamp = s.substr(1, at + shape - 2);
  at += shape;
  const std::size_t colon = s.find(':', at);
  if (colon == std::string_view::npos) return false;
  out.severity = s.substr(at, colon - at);
  // The first ")] " ends the prefix, so the text after it may hold the same characters.
  const std::size_t close = s.find(")] ", colon + 1);
  if (close == std::string_view::npos) return false;
  // Searched backwards from the close, so a base with a parenthesis of its own keeps it. A hit at
  // or before the colon lies outside the base.
  const std::size_t open = s.rfind('(', close);
  if (open == std::string_view::npos || open <= colon) return false;
  out.base = s.substr(colon + 1, open - colon - 1);
  const std::string_view number = s.substr(open + 1, close - open - 1);
  const auto parsed = std::from_chars(number.data(), number.data() + number.size(), out.line);
  // The number must fill the whole space between the parentheses.
  if (number.empty() || parsed.ec != std::errc() || parsed.ptr != number.data() + number.size()) return false;
  out.text = s.substr(close + 3);
  return true;
}

enum class Kind { Other, Start, FactoryError, DescError, Name, EnumerationError };

struct Site {
  const mirel::ProbeLogSite& site;
  Kind kind;
};

const Site kSites[] = {
    {mirel::kProbeStartSite, Kind::Start},
    {mirel::kFactoryErrorSite, Kind::FactoryError},
    {mirel::kDescErrorSite, Kind::DescError},
    {mirel::kAdapterNameSite, Kind::Name},
    {mirel::kEnumerationErrorSite, Kind::EnumerationError},
};

// An HRESULT as the log writes it: a signed decimal number.
bool Hresult(std::string_view s, std::int32_t& out) {
  // A value outside 32 signed bits fails as well: "-2005270527" is read, the same code written
  // unsigned as "2289696769" is not.
  const auto parsed = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && parsed.ec == std::errc() && parsed.ptr == s.data() + s.size();
}

// Which probe site wrote the line, with what follows the site's text in rest.
Kind Classify(const Prefixed& p, std::string_view& rest) {
  if (p.base != mirel::kProbeLogFile) return Kind::Other;
  for (const Site& s : kSites) {
    const char* severity = mirel::SeverityName(s.site.severity);
    if (p.line != s.site.line || !severity || p.severity != severity) continue;
    const std::string_view text = s.site.text;
    // Line and severity have already picked the site, so a different text ends the search rather
    // than trying the next one.
    if (p.text.substr(0, text.size()) != text) return Kind::Other;
    rest = p.text.substr(text.size());
    const bool whole = s.kind == Kind::Start || s.kind == Kind::EnumerationError;
    // These two sites log a fixed text, so anything after it means another line.
    if (whole && !rest.empty()) return Kind::Other;
    return s.kind;
  }
  return Kind::Other;
}

// Counted in UTF-16 units, as the adapter name's capacity is, not in UTF-8 bytes.
std::size_t Units(std::string_view utf8) { return mirel::ConvertUtf8ToWide(utf8.data(), utf8.size()).size(); }

class Reader {
 public:
  explicit Reader(DebugLogRead& out) : out_(out) {}

  void Line(std::string_view s, std::size_t number, bool lastUnterminated) {
    Prefixed p;
    if (!ParsePrefix(s, p)) {
      // No prefix: the rest of a name the DLL wrote with a CR or LF in it, while
      // the name stays within what DXGI can report; else another writer's.
      if (name_ && Units(*name_) + 1 + Units(s) <= mirel::AdapterName::kCapacity) {
        name_->append("\n").append(s);
        ++out_.continuationLines;
        if (lastUnterminated) Current().cutAtEnd = true;
      } else {
        ++out_.otherLines;
      }
      return;
    }
    std::string_view rest;
    const Kind kind = Classify(p, rest);
    std::int32_t hr = 0;
    if ((kind == Kind::FactoryError || kind == Kind::DescError) && !Hresult(rest, hr)) {
      // The log's last line cut inside the code: the call it ends is not whole.
      if (lastUnterminated && open_) {
        // The name before the cut line is whole, so it is recorded first.
        FinishName();
        Current().cutAtEnd = true;
      } else {
        ++out_.otherLines;
      }
      return;
    }
    if (kind == Kind::Other) {
      ++out_.otherLines;
      return;
    }
    // Must come before Open: FinishName writes into the last call, which after Open would be the
    // new one.
    FinishName();
    if (kind == Kind::Start) {
      // A call that ended normally has no closing line, so the next start is what ends it.
      Close();
      Open(p, number, false);
    } else if (!open_) {
      Open(p, number, true);
    }
    // Taken after Open, since adding a call can move the ones before it.
    LoggedCall& call = Current();
    mirel::EnumerationReport& e = call.machine.enumeration;
    switch (kind) {
      case Kind::FactoryError:
        e.outcome = mirel::EnumerationOutcome::FactoryFailed;
        e.factoryResult = hr;
        // Names or failures logged after this, without a new start, open a call marked
        // startMissing.
        Close();
        break;
      case Kind::DescError:
        // Names and failures draw on one counter: a name, a failure and a name get 0, 1 and 2, so
        // the records hold indices 0 and 2.
        e.descFailures.push_back(mirel::DescFailure{requests_++, hr});
        break;
      case Kind::Name:
        pendingIndex_ = requests_++;
        pending_.assign(rest);
        name_ = &pending_;
        break;
      case Kind::EnumerationError:
        e.outcome = mirel::EnumerationOutcome::Interrupted;
        Close();
        break;
      default:
        break;
    }
    if (lastUnterminated) call.cutAtEnd = true;
  }

  void End() {
    FinishName();
    Close();
  }

 private:
  LoggedCall& Current() { return out_.calls.back(); }

  void Open(const Prefixed& p, std::size_t number, bool startMissing) {
    LoggedCall call;
    call.line = number;
    call.loggedAt.assign(p.stamp);
    call.startMissing = startMissing;
    // Stands unless a factory or enumeration error line changes it.
    call.machine.enumeration.outcome = mirel::EnumerationOutcome::Completed;
    call.machine.fromLog = true;
    out_.calls.push_back(std::move(call));
    open_ = true;
    // For a call whose start is missing, indices count from the first line seen, not from the
    // call's true first adapter.
    requests_ = 0;
  }

  void Close() {
    FinishName();
    open_ = false;
  }

  // A name is complete once a line that is not its continuation comes.
  void FinishName() {
    // With no name held this does nothing, so Line, Close and End may each call it.
    if (!name_) return;
    AdapterRecord r;
    r.index = pendingIndex_;
    r.description = mirel::ConvertUtf8ToWide(pending_.data(), pending_.size());
    Current().machine.enumeration.records.push_back(r);
    name_ = nullptr;
  }

  DebugLogRead& out_;
  bool open_ = false;
  std::uint32_t requests_ = 0;
  std::string pending_;
  std::string* name_ = nullptr;  // the name being read, while continuations may follow
  std::uint32_t pendingIndex_ = 0;
};

}  // namespace

bool LooksLikeDebugLog(const std::string& utf8) {
  const std::size_t first = utf8.find_first_not_of(" \t\r\n");
  if (first == std::string::npos || utf8[first] == '{') return false;
  std::size_t at = 0;
  while (at < utf8.size()) {
    std::size_t end = utf8.find('\n', at);
    if (end == std::string::npos) end = utf8.size();
    Prefixed p;
    if (ParsePrefix(std::string_view(utf8).substr(at, end - at), p)) return true;
    at = end + 1;
  }
  return false;
}

DebugLogRead ReadDebugLog(const std::string& utf8) {
  DebugLogRead out;
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < utf8.size()) {
    std::size_t end = utf8.find('\n', at);
    if (end == std::string::npos) end = utf8.size();
    // The lines are views into utf8 and hold only while it does.
    lines.push_back(std::string_view(utf8).substr(at, end - at));
    at = end + 1;
  }
  const bool unterminated = !utf8.empty() && utf8.back() != '\n';
  out.lines = lines.size();
  // The DLL ends each line with LF alone; a file whose every prefixed line ends in
  // CR LF went through a tool that added them.
  std::size_t prefixed = 0, withCr = 0;
  // A pass of its own, as the answer must be known before the first line is read. One prefixed
  // line without a CR is enough to keep all CRs as content.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Prefixed p;
    if (!ParsePrefix(lines[i], p)) continue;
    ++prefixed;
    withCr += !lines[i].empty() && lines[i].back() == '\r';
  }
  out.crlf = prefixed > 0 && withCr == prefixed;
  Reader reader(out);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    // Only one CR goes, so a name that itself ends in CR keeps its own.
    if (out.crlf && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    reader.Line(line, i + 1, unterminated && i + 1 == lines.size());
  }
  reader.End();
  return out;
}

}  // namespace mirelprobe
