#include "keyword_report.h"

#include "core_interface.h"
#include "json_util.h"
#include "report.h"

namespace mirelprobe {

namespace {

bool Contains(const std::vector<std::u16string>& names, const std::u16string& name) {
  for (const std::u16string& n : names) {
    if (n == name) return true;
  }
  return false;
}

std::u16string WordAround(std::u16string_view keyword, const std::u16string& name) {
  mirel::AdapterName lowered;
  mirel::LowerAsciiInto(name, lowered);
  std::u16string word;
  InsideWord(keyword, lowered.view(), &word);
  return word;
}

std::string Origin(const ListInUse& list) { return list.source == "file" ? "from " + list.file : "built-in"; }

}  // namespace

std::string KeywordReportText(const ListInUse& list, const std::vector<KeywordUse>& uses, std::size_t machines) {
  const mirel::KeywordList& k = *list.keywords;
  std::string out = "Keywords of the list (" + Origin(list) + ", " + Count(k.size(), "entry", "entries") + ") over " +
                    Count(machines, "machine", "machines") + ":\n";
  std::string nothing, noVerdict;
  for (std::size_t i = 0; i < k.size(); ++i) {
    const KeywordUse& u = uses[i];
    out += "\n" + std::to_string(i + 1) + ". " + Quote(k[i]) + ": ";
    if (u.machines == 0) {
      out += "hits nothing\n";
      nothing += (nothing.empty() ? "" : ", ") + Quote(k[i]);
      continue;
    }
    out += "hits " + Count(u.machines, "machine", "machines") + ", " + Count(u.names.size(), "adapter name", "adapter names");
    if (!u.insideWord.empty()) out += ", " + std::to_string(u.insideWord.size()) + " of them only inside a word";
    out += u.decides.empty() ? "; removing it would change no verdict\n"
                             : "; removing it would change " + Count(u.decides.size(), "verdict", "verdicts") + "\n";
    if (u.decides.empty()) noVerdict += (noVerdict.empty() ? "" : ", ") + Quote(k[i]);
    for (const std::u16string& name : u.names) {
      out += "     " + Quote(name);
      if (Contains(u.insideWord, name)) out += "  (inside the word " + Quote(WordAround(k[i], name)) + ")";
      out += "\n";
    }
  }
  if (!nothing.empty()) out += "\nHit nothing: " + nothing + "\n";
  if (!noVerdict.empty()) out += "\nRemoving any one of these alone would change no verdict: " + noVerdict + "\n";
  return out;
}

std::string KeywordReportJson(const ListInUse& list, const std::vector<KeywordUse>& uses, std::size_t machines,
                              const std::vector<Note>& warnings) {
  const mirel::KeywordList& k = *list.keywords;
  ReportJson report("keyword-report");
  JsonWriter& w = report.writer();
  WriteListInUse(w, list);
  w.Key("machines");
  w.Uint64(machines);
  w.Key("report");
  w.StartArray();
  for (std::size_t i = 0; i < k.size(); ++i) {
    const KeywordUse& u = uses[i];
    w.StartObject();
    w.Key("place");
    w.Uint64(i + 1);
    w.Key("keyword");
    WriteString(w, mirel::ConvertWideToUtf8(k[i]));
    w.Key("machines");
    w.Uint64(u.machines);
    w.Key("names");
    w.StartArray();
    for (const std::u16string& name : u.names) {
      w.StartObject();
      w.Key("name");
      WriteString(w, mirel::ConvertWideToUtf8(name));
      if (Contains(u.insideWord, name)) {
        w.Key("insideWord");
        WriteString(w, mirel::ConvertWideToUtf8(WordAround(k[i], name)));
      }
      w.EndObject();
    }
    w.EndArray();
    w.Key("insideWord");
    w.Bool(!u.insideWord.empty());
    w.Key("decides");
    w.Uint64(u.decides.size());
    w.EndObject();
  }
  w.EndArray();
  WriteWarnings(w, warnings);
  return report.Text();
}

}  // namespace mirelprobe
