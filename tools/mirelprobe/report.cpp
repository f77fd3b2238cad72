/*
 * Turns one finished run into text, either for a person or as JSON. Both reports read the same
 * input: the verdict, the enumerated machine, the explanation with its reasons, and the keyword
 * list. Each sets the verdict beside the one the explanation reached and says whether they match,
 * since the reasons account for the verdict only then. The input holds pointers to the machine,
 * explanation and keywords, which must be set and stay alive during the call. Nothing here changes
 * the input or writes to a file.
 */
#include "report.h"

#include <cstdio>

#include "diagnostics/text_convert.h"
#include "json_util.h"

namespace mirelprobe {

namespace {

constexpr std::size_t kKeywordsShown = 12;

std::string YesNo(bool b) { return b ? "yes" : "no"; }

std::string NameText(const Verdict& v) { return v.nameWritten ? Quote(v.name) : "(not written)"; }

// Shows both common spellings of one code: -2005270526 is 0x887A0002 when read as unsigned.
std::string HrText(std::int32_t hr) {
  std::string text = HexText(static_cast<std::uint32_t>(hr)) + " (" + std::to_string(hr) + ")";
  if (hr == kDxgiErrorNotFound) text += " DXGI_ERROR_NOT_FOUND";
  return text;
}

// Adapters and failed descriptions, in index order.
void AdapterLines(const Machine& m, std::string& out) {
  // Merges two lists, each expected in rising index order. Adapters 0 and 2 with a failure at 1
  // come out as #0, #1, #2.
  std::size_t a = 0, f = 0;
  while (a < m.adapters.size() || f < m.descFailures.size()) {
    // Either list may run out first, so its end is tested before its element is read. When no
    // failure is left, the loop's condition promises an adapter.
    const bool takeAdapter =
        f == m.descFailures.size() || (a < m.adapters.size() && m.adapters[a].index < m.descFailures[f].index);
    if (takeAdapter) {
      const AdapterRecord& r = m.adapters[a++];
      out += "  #" + std::to_string(r.index) + "  " + Quote(r.description) + "  vendor " + HexText(r.vendorId) +
             "  device " + HexText(r.deviceId);
      if (HasSoftwareIds(r)) out += "  software render adapter";
      out += "\n";
    } else {
      const DescFailure& d = m.descFailures[f++];
      out += "  #" + std::to_string(d.index) + "  GetDesc failed: hr " + HrText(d.result) + "\n";
    }
  }
}

void WriteVerdict(JsonWriter& w, const Verdict& v) {
  w.StartObject();
  w.Key("discrete");
  w.Bool(v.discrete);
  w.Key("unsupported");
  w.Bool(v.unsupported);
  w.Key("name");
  // null tells a name that was not written from one written as an empty text.
  if (v.nameWritten) {
    WriteString(w, CleanUtf8(v.name));
  } else {
    w.Null();
  }
  w.EndObject();
}

void WriteReason(JsonWriter& w, const Reason& r) {
  w.StartObject();
  w.Key("rule");
  WriteString(w, r.rule);
  // A keyword rule shows its keyword even when that is empty; other rules show one only when they
  // have it.
  if (!r.keyword.empty() || r.rule == "keyword") {
    w.Key("keyword");
    WriteString(w, mirel::ConvertWideToUtf8(r.keyword));
  }
  // 0 stands for no place and is left out. An adapter needs its own flag below, because 0 is a
  // valid adapter index.
  if (r.place) {
    w.Key("place");
    w.Uint64(r.place);
  }
  if (r.hasAdapter) {
    w.Key("adapter");
    w.Uint(r.adapter);
  }
  w.Key("text");
  WriteString(w, r.text);
  w.EndObject();
}

void WriteOptionalHresult(JsonWriter& w, const char* key, bool present, std::int32_t hr) {
  w.Key(key);
  if (present) {
    WriteHresult(w, hr);
  } else {
    w.Null();
  }
}

}  // namespace

std::string Quote(const std::string& utf8) {
  std::string out = "\"";
  // Unsigned, so bytes of 0x80 and above do not turn negative and pass for control characters;
  // they belong to multi-byte UTF-8 and go out unchanged. A tab becomes \x09, a quote \".
  for (unsigned char c : CleanUtf8(utf8)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string Quote(std::u16string_view text) { return Quote(mirel::ConvertWideToUtf8(text.data(), text.size())); }

bool Agree(const ReportInput& in) { return in.verdict == in.explanation->verdict; }

std::string HumanReport(const ReportInput& in) {
  const Machine& m = *in.machine;
  const Explanation& e = *in.explanation;
  std::string out;
  if (in.replay) {
    out += "Assessment of the snapshot " + in.source + " (no DLL involved):\n";
  } else {
    out += "GetDiscreteGraphicsInfo of " + in.source + ":\n";
  }
  out += "  discrete      " + YesNo(in.verdict.discrete) + "\n";
  out += "  unsupported   " + YesNo(in.verdict.unsupported) + "\n";
  out += "  name          " + NameText(in.verdict) + "\n";

  out += "\nAdapters enumerated by DXGI";
  if (!m.factoryInterface.empty()) out += " (" + m.factoryInterface + ")";
  out += ":\n";
  // Without a factory nothing was enumerated, so the failure takes the place of the whole list.
  if (m.factoryFailed) {
    out += "  none: CreateDXGIFactory1 failed with hr " + HrText(m.factoryHr) + "\n";
  } else {
    AdapterLines(m, out);
    // Adapters found before the exception are already listed above. "none" is kept for an
    // enumeration that found nothing and threw nothing.
    if (m.exception) {
      out += "  the enumeration ended with an exception\n";
    } else if (m.adapters.empty() && m.descFailures.empty()) {
      out += "  none\n";
    }
    if (m.hasEndResult) out += "  EnumAdapters1 ended with " + HrText(m.endResult) + "\n";
  }

  out += "\nWhy:\n";
  out += "  discrete: " + e.discrete.text + "\n";
  // There may be no such reason or several; the first gets the plain label and the rest say
  // "also".
  for (std::size_t i = 0; i < e.unsupported.size(); ++i) {
    out += std::string(i == 0 ? "  unsupported: " : "  unsupported, also: ") + e.unsupported[i].text + "\n";
  }
  out += "  name: " + e.name.text + "\n";

  // A copy, so the keyword notes can follow the explanation's own under one heading.
  std::vector<std::string> notes = e.notes;
  notes.insert(notes.end(), in.keywordNotes.begin(), in.keywordNotes.end());
  if (!notes.empty()) {
    out += "\nNotes:\n";
    for (const auto& n : notes) out += "  - " + n + "\n";
  }

  const mirel::KeywordList& k = *in.keywords;
  out += "\nKeyword list (" + (in.keywordFile.empty() ? std::string("built-in") : "from " + in.keywordFile) + ", " +
         std::to_string(k.size()) + (k.size() == 1 ? " entry" : " entries") + "):";
  // Long lists are cut: 15 entries show 12 and then "... (3 more)". The JSON report lists them
  // all.
  for (std::size_t i = 0; i < k.size() && i < kKeywordsShown; ++i) out += (i ? ", " : " ") + Quote(k[i]);
  if (k.size() > kKeywordsShown) out += ", ... (" + std::to_string(k.size() - kKeywordsShown) + " more)";
  out += "\n";

  if (in.replay) {
    out += "\nThe verdict comes from the module's own assessment code, linked into this tool.\n";
  } else if (Agree(in)) {
    out += "\nThe verdict is the DLL's own; the reasons come from the same assessment code, linked into this tool, "
           "and it reaches the same verdict.\n";
  } else {
    // Both verdicts must be visible here, because the reasons above belong to the linked
    // assessment and not to the DLL's answer.
    out += "\nDISAGREEMENT: the assessment linked into this tool reaches discrete " + YesNo(e.verdict.discrete) +
           ", unsupported " + YesNo(e.verdict.unsupported) + ", name " + NameText(e.verdict) +
           ", not the DLL's verdict above; the reasons do not explain it.\n";
  }
  return out;
}

std::string JsonReport(const ReportInput& in) {
  const Machine& m = *in.machine;
  const Explanation& e = *in.explanation;
  rapidjson::StringBuffer buffer;
  JsonWriter w(buffer);
  w.SetIndent(' ', 2);
  w.StartObject();
  w.Key("tool");
  w.String("mirelprobe");
  w.Key("reportVersion");
  w.Int(1);
  w.Key("mode");
  w.String(in.replay ? "replay" : "dll");
  w.Key("source");
  WriteString(w, CleanUtf8(in.source));
  w.Key("verdict");
  // The verdict and the linked assessment's stand side by side, so a reader of the JSON can see
  // where they differ when agree is false.
  WriteVerdict(w, in.verdict);
  w.Key("assessment");
  WriteVerdict(w, e.verdict);
  w.Key("agree");
  w.Bool(Agree(in));

  w.Key("factoryInterface");
  // Absent values are written as null instead of being dropped, so these keys are found in every
  // report.
  if (m.factoryInterface.empty()) {
    w.Null();
  } else {
    WriteString(w, m.factoryInterface);
  }
  WriteOptionalHresult(w, "factoryError", m.factoryFailed, m.factoryHr);
  w.Key("exception");
  w.Bool(m.exception);
  WriteOptionalHresult(w, "endResult", m.hasEndResult, m.endResult);
  w.Key("adapters");
  w.StartArray();
  for (const auto& a : m.adapters) {
    w.StartObject();
    WriteAdapterFields(w, a);
    // Derived from the ids, so it is added here and not among the shared adapter fields that a
    // snapshot also stores.
    w.Key("software");
    w.Bool(HasSoftwareIds(a));
    w.EndObject();
  }
  w.EndArray();
  w.Key("descFailures");
  WriteDescFailures(w, m.descFailures);

  w.Key("reasons");
  w.StartObject();
  w.Key("discrete");
  WriteReason(w, e.discrete);
  w.Key("unsupported");
  w.StartArray();
  for (const auto& r : e.unsupported) WriteReason(w, r);
  w.EndArray();
  w.Key("name");
  WriteReason(w, e.name);
  w.EndObject();

  w.Key("keywords");
  w.StartObject();
  w.Key("source");
  w.String(in.keywordFile.empty() ? "built-in" : "file");
  // The path appears only when a file was used; source tells the two cases apart.
  if (!in.keywordFile.empty()) {
    w.Key("file");
    WriteString(w, CleanUtf8(in.keywordFile));
  }
  w.Key("entries");
  w.StartArray();
  for (const auto& k : *in.keywords) WriteString(w, mirel::ConvertWideToUtf8(k));
  w.EndArray();
  w.EndObject();

  w.Key("notes");
  w.StartArray();
  for (const auto& n : e.notes) WriteString(w, n);
  for (const auto& n : in.keywordNotes) WriteString(w, n);
  w.EndArray();
  w.EndObject();
  // The buffer's size is used, not a search for its end, and one newline closes the output.
  return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

}  // namespace mirelprobe
