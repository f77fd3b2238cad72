/*
 * Renders the usage counts of a keyword list, already measured, as readable text or as a JSON
 * document. Both forms walk the list in its own order and read uses by the same index, so uses
 * needs an entry for each element. An element that repeats an earlier one gets one short line in
 * the text, while the JSON gives it the hits of the element it repeats.
 */
#include "keyword_report.h"

#include "core_interface.h"
#include "json_util.h"
#include "report.h"

namespace mirelprobe {

namespace {

std::string Origin(const ListInUse& list) { return list.source == "file" ? "from " + Shown(list.file) : "built-in"; }

}  // namespace

std::string KeywordReportText(const ListInUse& list, const std::vector<KeywordUse>& uses, std::size_t machines) {
  const mirel::KeywordList& k = *list.keywords;
  std::string out = "Keywords of the list (" + Origin(list) + ", " + Count(k.size(), "entry", "entries") + ") over " +
                    Count(machines, "machine", "machines") + ":\n";
  std::string nothing, noVerdict;
  for (std::size_t i = 0; i < k.size(); ++i) {
    out += "\n" + std::to_string(i + 1) + ". " + Quote(k[i]) + ": ";
    // repeats is a zero-based index and the text counts from 1: with uses[4].repeats equal to 1,
    // element 5 is reported as repeating element 2. The continue also keeps a repeat out of both
    // closing lists.
    if (uses[i].repeats != KeywordUse::kNoRepeat) {
      out += "repeats element " + std::to_string(uses[i].repeats + 1) + ", which alone can decide\n";
      continue;
    }
    const KeywordUse& u = uses[i];
    if (u.machines == 0) {
      out += "hits nothing\n";
      nothing += (nothing.empty() ? "" : ", ") + Quote(k[i]);
      continue;
    }
    out += "hits " + Count(u.machines, "machine", "machines") + ", " + Count(u.names.size(), "adapter name", "adapter names");
    if (u.insideCount != 0) out += ", " + std::to_string(u.insideCount) + " of them only inside a word";
    out += u.decides == 0 ? "; removing it would change no verdict\n"
                             : "; removing it would change " + Count(u.decides, "verdict", "verdicts") + "\n";
    if (u.decides == 0) noVerdict += (noVerdict.empty() ? "" : ", ") + Quote(k[i]);
    for (std::size_t n = 0; n < u.names.size(); ++n) {
      out += "     " + Quote(u.names[n]);
      if (u.inside[n]) out += "  (inside the word " + Quote(WordAround(k[i], u.names[n])) + ")";
      out += "\n";
    }
  }
  if (!nothing.empty()) out += "\nHit nothing: " + nothing + "\n";
  // Holds for one removal at a time: two keywords that match the same adapter can both count 0
  // here and still change the verdict when removed together.
  if (!noVerdict.empty()) out += "\nRemoving any one of these alone would change no verdict: " + noVerdict + "\n";
  return out;
}

std::string KeywordReportJson(const ListInUse& list, const std::vector<KeywordUse>& uses, std::size_t machines,
                              const std::vector<Note>& warnings, const std::function<void(JsonWriter&)>& more) {
  const mirel::KeywordList& k = *list.keywords;
  ReportJson report("keyword-report");
  JsonWriter& w = report.writer();
  WriteListInUse(w, list);
  w.Key("machines");
  w.Uint64(machines);
  w.Key("report");
  w.StartArray();
  for (std::size_t i = 0; i < k.size(); ++i) {
    // A repeat hits what its first does, and decides nothing.
    const KeywordUse& u = HitsOf(uses, i);
    // Asked of uses[i] itself, since u may be the entry of the element it repeats.
    const bool repeat = uses[i].repeats != KeywordUse::kNoRepeat;
    w.StartObject();
    w.Key("place");
    w.Uint64(i + 1);
    w.Key("keyword");
    WriteString(w, k[i]);
    w.Key("machines");
    w.Uint64(u.machines);
    w.Key("names");
    w.StartArray();
    for (std::size_t n = 0; n < u.names.size(); ++n) {
      w.StartObject();
      w.Key("name");
      WriteString(w, u.names[n]);
      if (u.inside[n]) {
        w.Key("insideWord");
        WriteString(w, WordAround(k[i], u.names[n]));
      }
      w.EndObject();
    }
    w.EndArray();
    w.Key("insideWord");
    w.Bool(u.insideCount != 0);
    w.Key("decides");
    w.Uint64(repeat ? 0 : u.decides);
    if (repeat) {
      w.Key("repeats");
      w.Uint64(uses[i].repeats + 1);
    }
    w.EndObject();
  }
  w.EndArray();
  // Runs while the top-level object is still open, so the callback must close whatever it opens.
  // The default is an empty std::function, and calling that would throw.
  if (more) more(w);
  WriteWarnings(w, warnings);
  return report.Text();
}

}  // namespace mirelprobe
