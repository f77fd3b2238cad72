#include "report.h"

#include "core_interface.h"
#include "exit_status.h"
#include "hresult_names.h"
#include "json_util.h"
#include "second_opinion_json.h"
#include "snapshot.h"
#include "vendor_names.h"

namespace mirelprobe {

namespace {

constexpr std::size_t kKeywordsShown = 12;
constexpr std::size_t kNotesShown = 20;

std::string ContextLine(const AdapterContext& c) {
  std::string line = "      dedicated video " + MemoryText(c.dedicatedVideoMemory) + ", dedicated system " +
                     MemoryText(c.dedicatedSystemMemory) + ", shared system " + MemoryText(c.sharedSystemMemory) +
                     "\n      LUID " + LuidText(c.luidHigh, c.luidLow);
  if (c.hasDriverVersion) {
    line += ", driver " + DriverVersionText(c.driverVersion);
  } else if (c.hasDriverResult) {
    line += ", no driver version (CheckInterfaceSupport: " + HresultText(c.driverResult) + ")";
  }
  return line + "\n";
}

std::string NameText(const Verdict& v) { return v.nameWritten ? Quote(v.name) : "(not written)"; }

// Adapters and failed descriptions, in index order.
void AdapterLines(const Machine& m, std::string& out) {
  std::size_t a = 0, f = 0;
  while (a < m.enumeration.records.size() || f < m.enumeration.descFailures.size()) {
    const bool takeAdapter =
        f == m.enumeration.descFailures.size() || (a < m.enumeration.records.size() && m.enumeration.records[a].index < m.enumeration.descFailures[f].index);
    if (takeAdapter) {
      const AdapterRecord& r = m.enumeration.records[a++];
      const char* vendor = VendorName(r.vendorId);
      out += "  #" + std::to_string(r.index) + "  " + Quote(r.description.view()) + "  vendor " + HexText(r.vendorId) +
             (vendor ? std::string(" ") + vendor : std::string()) + "  device " + HexText(r.deviceId);
      if (HasSoftwareIds(r)) out += "  software render adapter";
      out += "\n";
      if (const AdapterContext* c = ContextOf(m, r.index)) out += ContextLine(*c);
    } else {
      const DescFailure& d = m.enumeration.descFailures[f++];
      out += "  #" + std::to_string(d.index) + "  GetDesc failed: hr " + HresultText(d.result) + "\n";
    }
  }
}

void WriteVerdict(JsonWriter& w, const Verdict& v) {
  w.StartObject();
  WriteVerdictFields(w, v);
  w.EndObject();
}

void WriteReason(JsonWriter& w, const Reason& r) {
  w.StartObject();
  w.Key("rule");
  WriteString(w, r.rule);
  if (!r.keyword.empty() || r.rule == "keyword") {
    w.Key("keyword");
    WriteString(w, mirel::ConvertWideToUtf8(r.keyword));
  }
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

void WriteReasons(JsonWriter& w, const Explanation& e) {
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
  w.Key("factory");
  WriteReason(w, e.factory);
  w.EndObject();
}

void WriteVerdictFields(JsonWriter& w, const Verdict& v) {
  w.Key("discrete");
  w.Bool(v.discrete);
  w.Key("unsupported");
  w.Bool(v.unsupported);
  w.Key("name");
  if (v.nameWritten) {
    WriteString(w, v.name);
  } else {
    w.Null();
  }
}

bool Agree(const ReportInput& in) { return in.verdict == in.explanation->verdict; }

bool RecordedDiffers(const ReportInput& in) {
  return in.recorded && in.recorded->hasVerdict && in.recorded->verdict != in.verdict;
}

std::string SummaryLine(const Verdict& v) {
  return std::string("discrete ") + YesNo(v.discrete) + ", unsupported " + YesNo(v.unsupported) + ", name " +
         NameText(v) + "\n";
}

std::string JsonError(int status, const std::string& message) {
  ReportJson report(nullptr);
  JsonWriter& w = report.writer();
  w.Key("error");
  w.StartObject();
  w.Key("status");
  w.Int(status);
  w.Key("kind");
  w.String(ExitStatusName(status));
  w.Key("message");
  WriteString(w, message);
  w.EndObject();
  return report.Text();
}

std::string HumanReport(const ReportInput& in) {
  const Machine& m = *in.machine;
  const Explanation& e = *in.explanation;
  std::string out;
  const Recorded* rec = in.recorded && in.recorded->hasVerdict ? in.recorded : nullptr;
  if (in.replay && in.recorded && in.recorded->report) {
    out += "Assessment of the report " + Shown(in.source) + " (no DLL involved; it was made by " +
           (in.recorded->mode == "dll" ? std::string("the DLL") : "a replay") + "):\n";
  } else if (in.replay) {
    out += "Assessment of the snapshot " + Shown(in.source) + " (no DLL involved):\n";
  } else {
    out += "GetDiscreteGraphicsInfo of " + Shown(in.source);
    if (!m.dllFileVersion.empty()) out += " (FileVersion " + Shown(m.dllFileVersion) + ")";
    out += ":\n";
  }
  // Beside each answer, what the replayed report recorded when that differs.
  auto recorded = [&](bool differs, const std::string& was) {
    return rec && differs ? "   (the report recorded " + was + ")" : std::string();
  };
  out += "  discrete      " + YesNo(in.verdict.discrete) +
         recorded(rec && rec->verdict.discrete != in.verdict.discrete, rec ? YesNo(rec->verdict.discrete) : "") + "\n";
  out += "  unsupported   " + YesNo(in.verdict.unsupported) +
         recorded(rec && rec->verdict.unsupported != in.verdict.unsupported, rec ? YesNo(rec->verdict.unsupported) : "") +
         "\n";
  const bool nameDiffers = rec && (rec->verdict.nameWritten != in.verdict.nameWritten ||
                                   (rec->verdict.nameWritten && rec->verdict.name != in.verdict.name));
  out += "  name          " + NameText(in.verdict) + recorded(nameDiffers, rec ? NameText(rec->verdict) : "") + "\n";
  if (rec) {
    out += RecordedDiffers(in) ? "  RECORDED VERDICT DIFFERS: the report recorded another verdict than this replay\n"
                               : "  the same verdict as the report recorded\n";
  }

  std::string machineLine;
  if (m.windows.known) {
    machineLine += "Windows " + std::to_string(m.windows.major) + "." + std::to_string(m.windows.minor) + " build " +
                   std::to_string(m.windows.build) + " (class " +
                   WindowsVersionName(mirel::ClassifyWindowsVersion(m.windows.major, m.windows.minor, m.windows.build)) +
                   ")";
  }
  if (in.replay && !m.dllFileVersion.empty()) {
    machineLine += (machineLine.empty() ? "" : ", ") + ("DLL FileVersion " + Shown(m.dllFileVersion));
  }
  if (!machineLine.empty() || !m.capturedAt.empty()) out += "\n";
  if (!machineLine.empty()) out += "Machine: " + machineLine + "\n";
  if (!m.capturedAt.empty()) {
    out += "Captured: " + Shown(m.capturedAt) + (m.toolVersion.empty() ? "" : " by mirelprobe " + Shown(m.toolVersion)) + "\n";
  }

  out += "\nAdapters enumerated by DXGI";
  if (!m.factoryInterface.empty()) out += " (" + Shown(m.factoryInterface) + ")";
  out += ":\n";
  if (m.FactoryFailed()) {
    out += "  none: CreateDXGIFactory1 failed with hr " + HresultText(m.enumeration.factoryResult) + "\n";
  } else {
    AdapterLines(m, out);
    if (m.Interrupted()) {
      out += "  the enumeration ended with an exception\n";
    } else if (m.enumeration.records.empty() && m.enumeration.descFailures.empty()) {
      out += "  none\n";
    }
    if (m.hasEndResult) out += "  EnumAdapters1 ended with " + HresultText(m.enumeration.endResult) + "\n";
  }
  if (in.opinion) out += "\n" + PreferenceLines(m, *in.opinion);

  out += "\nWhy:\n";
  out += "  discrete: " + e.discrete.text + "\n";
  for (std::size_t i = 0; i < e.unsupported.size(); ++i) {
    out += std::string(i == 0 ? "  unsupported: " : "  unsupported, also: ") + e.unsupported[i].text + "\n";
  }
  out += "  name: " + e.name.text + "\n";
  out += "  factory: " + e.factory.text + "\n";

  // The list's warnings go to standard error; the machine's notes stay here.
  std::vector<Note> notes = e.notes;
  if (in.opinion) notes.insert(notes.end(), in.opinion->notes.begin(), in.opinion->notes.end());
  if (!notes.empty()) {
    out += "\nNotes:\n";
    for (std::size_t i = 0; i < notes.size() && i < kNotesShown; ++i) out += "  - " + notes[i].text + "\n";
    if (notes.size() > kNotesShown) {
      out += "  (" + std::to_string(notes.size() - kNotesShown) + " more; --json lists every note)\n";
    }
  }

  const mirel::KeywordList& k = *in.keywords;
  std::string origin;
  if (in.keywordSource == "file") {
    origin = "from " + Shown(in.keywordFile) + (in.replay ? "" : ", passed to UpdateUnsupportVGA");
  } else if (in.keywordSource == "report") {
    origin = "as the report recorded it";
  } else {
    origin = in.replay ? "built-in" : "built-in, the DLL's at load; a host may set another with UpdateUnsupportVGA";
  }
  out += "\nKeyword list (" + origin + ", " + Count(k.size(), "entry", "entries") + "):";
  for (std::size_t i = 0; i < k.size() && i < kKeywordsShown; ++i) out += (i ? ", " : " ") + Quote(k[i]);
  if (k.size() > kKeywordsShown) out += ", ... (" + std::to_string(k.size() - kKeywordsShown) + " more)";
  out += "\n";

  if (!in.replay && !Agree(in)) {
    out += "\nDISAGREEMENT: the assessment linked into this tool reaches discrete " + YesNo(e.verdict.discrete) +
           ", unsupported " + YesNo(e.verdict.unsupported) + ", name " + NameText(e.verdict) +
           ", not the DLL's verdict above; the reasons do not explain it.\n";
  }
  return FitToColumns(out, in.width);
}

std::string JsonReport(const ReportInput& in) {
  const Machine& m = *in.machine;
  const Explanation& e = *in.explanation;
  ReportJson report(in.replay ? "replay" : "dll");
  JsonWriter& w = report.writer();
  w.Key("source");
  WriteString(w, in.source);
  w.Key("verdict");
  WriteVerdict(w, in.verdict);
  w.Key("assessment");
  WriteVerdict(w, e.verdict);
  w.Key("agree");
  w.Bool(Agree(in));
  if (in.recorded && in.recorded->hasVerdict) {
    w.Key("recorded");
    w.StartObject();
    w.Key("mode");
    WriteString(w, in.recorded->mode);
    w.Key("verdict");
    WriteVerdict(w, in.recorded->verdict);
    w.Key("same");
    w.Bool(!RecordedDiffers(in));
    w.EndObject();
  }

  w.Key("machine");
  w.StartObject();
  WriteMachineContext(w, m);
  w.EndObject();

  w.Key("factoryInterface");
  if (m.factoryInterface.empty()) {
    w.Null();
  } else {
    WriteString(w, m.factoryInterface);
  }
  WriteOptionalHresult(w, "factoryError", m.FactoryFailed(), m.enumeration.factoryResult);
  w.Key("exception");
  w.Bool(m.Interrupted());
  WriteOptionalHresult(w, "endResult", m.hasEndResult, m.enumeration.endResult);
  WriteAdapters(w, m, true);
  w.Key("descFailures");
  WriteDescFailures(w, m.enumeration.descFailures);
  WriteGpuPreference(w, m);
  if (in.opinion) WriteSecondOpinion(w, *in.opinion);

  WriteReasons(w, e);

  WriteKeywords(w, in.keywordSource, in.keywordSource != "built-in" ? &in.keywordFile : nullptr, *in.keywords);

  if (!in.captureFile.empty()) {
    w.Key("capture");
    w.StartObject();
    w.Key("file");
    WriteString(w, in.captureFile);
    w.Key("written");
    w.Bool(in.captureWritten);
    if (in.captureWritten) {
      w.Key("bytes");
      w.Uint64(in.captureBytes);
    } else {
      w.Key("error");
      WriteString(w, in.captureError);
    }
    w.EndObject();
  }

  w.Key("notes");
  w.StartArray();
  const std::vector<Note> none;
  for (const std::vector<Note>* list : {&e.notes, &in.keywordNotes, in.opinion ? &in.opinion->notes : &none}) {
    for (const Note& n : *list) {
      w.StartObject();
      w.Key("code");
      WriteString(w, n.code);
      w.Key("text");
      WriteString(w, n.text);
      w.EndObject();
    }
  }
  w.EndArray();
  return report.Text();
}

}  // namespace mirelprobe
