#include "html.h"

#include <cstdio>

#include "hresult_names.h"
#include "json_util.h"
#include "log_replay.h"
#include "snapshot.h"
#include "vendor_names.h"

#ifndef MIRELPROBE_VERSION
#define MIRELPROBE_VERSION "0"
#endif

namespace mirelprobe {

namespace {

// Inline only: the policy forbids every load, so even a name that slipped past the
// escaping could fetch nothing.
const char kHead[] =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
    "script-src 'unsafe-inline'\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";

const char kStyle[] =
    "<style>\n"
    "body{font:15px/1.45 system-ui,sans-serif;margin:1.5em auto;max-width:72em;padding:0 1em;color:#111;background:#fff}\n"
    "h1{font-size:1.4em}h2{font-size:1.15em;margin-top:1.6em;border-bottom:1px solid #ccc}\n"
    ".scroll{overflow-x:auto}\n"
    "table{border-collapse:collapse;margin:.4em 0}th,td{border:1px solid #bbb;padding:.25em .5em;text-align:left;"
    "vertical-align:top;overflow-wrap:break-word}\n"
    "th{background:#eee}td.n{text-align:right;font-variant-numeric:tabular-nums}\n"
    ".yes{font-weight:bold}.disagree{background:#fde8c8}.bad{background:#f8d0d0}\n"
    "th button{font:inherit;font-weight:bold;background:none;border:0;padding:0;cursor:pointer;text-align:left}\n"
    "th[aria-sort=ascending] button::after{content:\" \\25B2\"}th[aria-sort=descending] button::after{content:\" \\25BC\"}\n"
    "@media (max-width:40em){body{font-size:14px;padding:0 .4em}th,td{padding:.2em .3em}}\n"
    "table.sortable td:first-child,table.sortable th:first-child{position:sticky;left:0;background:#fff;z-index:1;"
    "max-width:11em}"
    "table.sortable th:first-child{background:#eee}"
    "table.sortable td.bad:first-child,table.sortable tr.bad td:first-child{background:#f8d0d0}\n"
    "@media print{body{max-width:none;margin:0;font-size:10pt}.scroll{overflow:visible}"
    "th button{display:none}th[data-label]::before{content:attr(data-label);font-weight:bold}"
    "thead{display:table-header-group}table.sortable td:first-child,table.sortable th:first-child{position:static}"
    "tr{break-inside:avoid}h2{break-after:avoid}.disagree,.bad,th{-webkit-print-color-adjust:exact;print-color-adjust:exact}}\n"
    "</style>\n";

// A few lines, and the tables read the same without them: a click on a heading
// sorts by that column, numbers as numbers, again for the other way round.
const char kSortScript[] =
    "<script>\n"
    "document.querySelectorAll('table.sortable').forEach(function (t) {\n"
    "  var heads = t.tHead.rows[0].cells;\n"
    "  Array.prototype.forEach.call(heads, function (th, col) {\n"
    "    var b = document.createElement('button');\n"
    // Chromium leaves buttons out of the heading it repeats on each printed page.
    "    th.setAttribute('data-label', th.textContent);\n"
    "    b.type = 'button'; b.textContent = th.textContent; th.textContent = ''; th.appendChild(b);\n"
    "    b.addEventListener('click', function () {\n"
    "      var dir = th.getAttribute('aria-sort') === 'ascending' ? -1 : 1;\n"
    "      Array.prototype.forEach.call(heads, function (h) { h.removeAttribute('aria-sort'); });\n"
    "      th.setAttribute('aria-sort', dir > 0 ? 'ascending' : 'descending');\n"
    "      var key = function (r) { var c = r.cells[col]; return c ? (c.getAttribute('data-key') || c.textContent) : ''; };\n"
    "      var rows = Array.prototype.slice.call(t.tBodies[0].rows);\n"
    "      rows.sort(function (a, b) {\n"
    "        var x = key(a), y = key(b), nx = Number(x), ny = Number(y);\n"
    "        if (x !== '' && y !== '' && !isNaN(nx) && !isNaN(ny)) return (nx - ny) * dir;\n"
    "        return x.localeCompare(y) * dir;\n"
    "      });\n"
    "      rows.forEach(function (r) { t.tBodies[0].appendChild(r); });\n"
    "    });\n"
    "  });\n"
    "});\n"
    "</script>\n";

std::string E(const std::string& text) { return HtmlEscape(text); }
std::string E(std::u16string_view text) { return HtmlEscape(mirel::ConvertWideToUtf8(text.data(), text.size())); }

std::string Cell(const std::string& escaped, const char* cls = nullptr) {
  return cls ? "<td class=\"" + std::string(cls) + "\">" + escaped + "</td>" : "<td>" + escaped + "</td>";
}

std::string YesNoCell(bool b) { return b ? Cell("yes", "yes") : Cell("no"); }

std::string NameText(const Verdict& v) { return v.nameWritten ? E(v.name) : "<em>not written</em>"; }

std::string Rank(const Machine& m, const PreferenceOrder& order, std::uint32_t index) {
  if (m.preference.state != GpuPreference::State::Recorded) return Cell("");
  const std::size_t rank = PreferenceRank(order, index);
  return rank ? Cell(std::to_string(rank), "n") : Cell("not listed");
}

std::string Page(const std::string& title, const std::string& body, bool script) {
  return std::string(kHead) + "<title>" + E(title) + "</title>\n" + kStyle + "</head>\n<body>\n" + body +
         "<p><small>Written by mirelprobe " MIRELPROBE_VERSION ".</small></p>\n" + (script ? kSortScript : "") +
         "</body>\n</html>\n";
}

std::string NotesList(const std::vector<const Note*>& notes) {
  if (notes.empty()) return {};
  std::string out = "<h2>Notes</h2>\n<ul>\n";
  for (const Note* n : notes) {
    out += std::string(IsDisagreementNote(*n) ? "<li class=\"disagree\">" : "<li>") + E(n->text) + "</li>\n";
  }
  return out + "</ul>\n";
}

// The keyword report as a table: per keyword the machines and distinct names it hits
// (those hit only inside a word marked), and the verdicts that removing it changes.
std::string KeywordTable(const mirel::KeywordList& keywords, const std::vector<KeywordUse>& uses) {
  std::string b = "<h2>Keywords</h2>\n<div class=\"scroll\"><table id=\"keywords\" class=\"sortable\">\n<thead><tr>"
                  "<th>Place</th><th>Keyword</th><th>Machines hit</th><th>Adapter names hit</th>"
                  "<th>Verdicts that change without it</th></tr></thead>\n<tbody>\n";
  for (std::size_t k = 0; k < keywords.size(); ++k) {
    // A repeat hits what its first does, and decides nothing.
    const KeywordUse& u = HitsOf(uses, k);
    const std::size_t decides = uses[k].repeats == KeywordUse::kNoRepeat ? u.decides : 0;
    std::string names;
    for (std::size_t n = 0; n < u.names.size(); ++n) {
      const std::u16string& name = u.names[n];
      std::string item = E(name);
      if (u.inside[n]) {
        item += " <em>(inside the word " + E(WordAround(keywords[k], name)) + ")</em>";
      }
      names += (names.empty() ? "" : "<br>") + item;
    }
    const bool idle = u.machines == 0 || decides == 0;
    b += std::string(idle ? "<tr class=\"disagree\">" : "<tr>") + Cell(std::to_string(k + 1), "n") +
         Cell("<code>" + E(keywords[k]) + "</code>") + Cell(std::to_string(u.machines), "n") +
         Cell(u.machines ? names : "<em>hits nothing</em>") +
         "<td data-key=\"" + std::to_string(decides) + "\">" +
         (decides == 0 ? std::string("none") : std::to_string(decides)) + "</td></tr>\n";
  }
  return b + "</tbody>\n</table></div>\n";
}

}  // namespace

std::string HtmlEscape(const std::string& utf8) {
  std::string out;
  for (unsigned char c : CleanUtf8(utf8)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02X", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

namespace {

std::string MachineHeading(const ReportInput& in) {
  const Machine& m = *in.machine;
  const bool report = in.replay && in.recorded && in.recorded->report;
  return "<h1>" +
         std::string(report ? "Assessment of a report" : in.replay ? "Assessment of a snapshot"
                                                                   : "GetDiscreteGraphicsInfo on this machine") +
         "</h1>\n<p>" + (report ? "Report " : in.replay ? "Snapshot " : "DLL ") + E(in.source) +
         (in.replay ? " (no DLL involved)" : m.dllFileVersion.empty() ? "" : " (FileVersion " + E(m.dllFileVersion) + ")") +
         "</p>\n";
}

// The three answers with their reasons and the second opinion; beside each
// answer of a replayed report, what it recorded when that differs.
std::string AnswersTable(const ReportInput& in) {
  const Machine& m = *in.machine;
  const Explanation& e = *in.explanation;
  const Recorded* rec = HasRecordedVerdict(in) ? in.recorded : nullptr;
  auto was = [&](bool differs, const std::string& text) {
    return rec && differs ? Cell("the report recorded " + text, "bad") : rec ? Cell("as recorded") : std::string();
  };
  std::string b = "<h2>Answers</h2>\n<div class=\"scroll\"><table id=\"answers\">\n<tbody>\n";
  b += "<tr><th>discrete</th>" + YesNoCell(in.verdict.discrete) +
       was(rec && rec->verdict.discrete != in.verdict.discrete, rec ? YesNo(rec->verdict.discrete) : "") +
       Cell(E(e.discrete.text)) + "</tr>\n";
  for (std::size_t i = 0; i < e.unsupported.size(); ++i) {
    b += "<tr><th>" + std::string(i ? "unsupported, also" : "unsupported") + "</th>" +
         (i ? Cell("") + (rec ? Cell("") : "")
            : YesNoCell(in.verdict.unsupported) +
                  was(rec && rec->verdict.unsupported != in.verdict.unsupported,
                      rec ? YesNo(rec->verdict.unsupported) : "")) +
         Cell(E(e.unsupported[i].text)) + "</tr>\n";
  }
  b += "<tr><th>name</th>" + Cell(NameText(in.verdict)) +
       was(RecordedNameDiffers(in), rec ? NameText(rec->verdict) : "") +
       Cell(E(e.name.text)) + "</tr>\n";
  if (in.opinion) {
    const bool differs = Disagrees(in.opinion->opinion);
    b += "<tr><th>second opinion</th>" + Cell(E(OpinionLabel(in.opinion->opinion)), differs ? "disagree" : nullptr) +
         (rec ? Cell("") : "") + Cell(E(OpinionText(m, *in.opinion))) + "</tr>\n";
  }
  b += "</tbody>\n</table></div>\n";
  if (rec) {
    const ReplayOutcome outcome = OutcomeOf(in);
    b += std::string(outcome == ReplayOutcome::Differs ? "<p class=\"bad\">" : "<p>") + E(OutcomeText(in)) + "</p>\n";
    if (in.ownList) {
      const std::string lines = ListChangeLines(in);
      for (std::size_t at = 0, end; at < lines.size(); at = end + 1) {
        end = lines.find('\n', at);
        if (end == std::string::npos) end = lines.size();
        const std::size_t text = lines.find_first_not_of(' ', at);
        if (text < end) b += "<p>" + E(lines.substr(text, end - text)) + "</p>\n";
      }
    }
  }
  if (!in.replay && !Agree(in)) {
    b += "<p class=\"bad\">The assessment linked into mirelprobe reaches discrete " + YesNo(e.verdict.discrete) +
         ", unsupported " + YesNo(e.verdict.unsupported) + ", name " + NameText(e.verdict) +
         ": not the DLL's verdict.</p>\n";
  }
  return b;
}

std::string MachineTable(const ReportInput& in) {
  const Machine& m = *in.machine;
  std::string b = "<h2>Machine</h2>\n<div class=\"scroll\"><table id=\"machine\">\n<tbody>\n";
  if (m.windows.known) {
    b += "<tr><th>Windows</th>" + Cell(WindowsText(m.windows)) + "</tr>\n";
  }
  if (!m.dllFileVersion.empty()) b += "<tr><th>DLL FileVersion</th>" + Cell(E(m.dllFileVersion)) + "</tr>\n";
  if (!m.capturedAt.empty()) {
    b += "<tr><th>Captured</th>" +
         Cell(E(m.capturedAt) + (m.toolVersion.empty() ? "" : " by mirelprobe " + E(m.toolVersion))) + "</tr>\n";
  }
  b += "<tr><th>Factory</th>" + Cell(E(in.explanation->factory.text)) + "</tr>\n";
  if (m.FactoryFailed()) {
    b += "<tr><th>CreateDXGIFactory1</th>" + Cell("failed with hr " + E(HresultText(m.enumeration.factoryResult))) +
         "</tr>\n";
  }
  if (m.Interrupted()) b += "<tr><th>Enumeration</th>" + Cell("ended with an exception") + "</tr>\n";
  if (m.hasEndResult) {
    b += "<tr><th>EnumAdapters1 ended with</th>" + Cell(E(HresultText(m.enumeration.endResult))) + "</tr>\n";
  }
  return b + "</tbody>\n</table></div>\n";
}

std::string AdapterRow(const Machine& m, const AdapterRecord& r) {
  const AdapterContext* c = ContextOf(m, r.index);
  std::string b = "<tr>" + Cell(std::to_string(r.index), "n") +
                  Cell(E(r.description.view()) + (HasSoftwareIds(r) ? " <em>(software render adapter)</em>" : "")) +
                  Cell(HexText(r.vendorId) + (VendorName(r.vendorId) ? " " + E(VendorName(r.vendorId)) : "")) +
                  Cell(HexText(r.deviceId)) + Rank(m, m.preference.highPerformance, r.index) +
                  Rank(m, m.preference.minimumPower, r.index);
  if (c) {
    b += "<td class=\"n\" data-key=\"" + std::to_string(c->dedicatedVideoMemory) + "\">" +
         MemoryText(c->dedicatedVideoMemory) + "</td><td class=\"n\" data-key=\"" +
         std::to_string(c->sharedSystemMemory) + "\">" + MemoryText(c->sharedSystemMemory) + "</td>" +
         Cell(LuidText(c->luidHigh, c->luidLow)) +
         Cell(c->hasDriverVersion  ? DriverVersionText(c->driverVersion)
              : c->hasDriverResult ? "none: " + E(HresultText(c->driverResult))
                                   : "");
  } else {
    b += Cell("") + Cell("") + Cell("") + Cell("");
  }
  return b + "</tr>\n";
}

// The adapters and failed descriptions, and why there is no preference when there is none.
std::string AdaptersSection(const Machine& m) {
  std::string b = "<h2>Adapters</h2>\n";
  if (m.enumeration.records.empty() && m.enumeration.descFailures.empty()) {
    b += "<p>None.</p>\n";
  } else {
    b += "<div class=\"scroll\"><table id=\"adapters\" class=\"sortable\">\n<thead><tr><th>#</th><th>Name</th>"
         "<th>Vendor</th><th>Device</th><th>High-performance rank</th><th>Minimum-power rank</th>"
         "<th>Dedicated video</th><th>Shared system</th><th>LUID</th><th>Driver</th></tr></thead>\n<tbody>\n";
    for (const AdapterRecord& r : m.enumeration.records) b += AdapterRow(m, r);
    for (const DescFailure& d : m.enumeration.descFailures) {
      b += "<tr class=\"bad\">" + Cell(std::to_string(d.index), "n") +
           "<td colspan=\"9\">GetDesc failed: hr " + E(HresultText(d.result)) + "</td></tr>\n";
    }
    b += "</tbody>\n</table></div>\n";
  }
  if (m.preference.state == GpuPreference::State::NotRecorded) {
    b += "<p>System GPU preference: no second opinion recorded.</p>\n";
  } else if (m.preference.state == GpuPreference::State::NoInterface) {
    b += "<p>System GPU preference: none, the factory lacks IDXGIFactory6 (QueryInterface: hr " +
         E(HresultText(m.preference.queryResult)) + ").</p>\n";
  }
  return b;
}

std::string MachineNotes(const ReportInput& in) {
  std::vector<const Note*> notes;
  for (const Note& n : in.explanation->notes) notes.push_back(&n);
  for (const Note& n : in.keywordNotes) notes.push_back(&n);
  if (in.opinion) {
    for (const Note& n : in.opinion->notes) notes.push_back(&n);
  }
  return NotesList(notes);
}

std::string KeywordListSection(const ReportInput& in) {
  const mirel::KeywordList& k = *in.keywords;
  const std::string origin = in.keywordSource == "report" ? "As the report recorded it"
                             : in.keywordSource == "file" ? "From " + E(in.keywordFile)
                                                          : std::string("Built-in");
  std::string b = "<h2>Keyword list</h2>\n<p>" + origin + ", " + std::to_string(k.size()) +
                  (k.size() == 1 ? " entry" : " entries") + ":";
  for (std::size_t i = 0; i < k.size(); ++i) b += std::string(i ? ", " : " ") + "<code>" + E(k[i]) + "</code>";
  return b + "</p>\n";
}

}  // namespace

std::string HtmlMachinePage(const ReportInput& in) {
  const Machine& m = *in.machine;
  const std::string body = MachineHeading(in) + AnswersTable(in) + MachineTable(in) + AdaptersSection(m) +
                           MachineNotes(in) + KeywordListSection(in);
  const std::string first = m.enumeration.records.empty()
                                ? std::string("no adapter")
                                : mirel::ConvertWideToUtf8(m.enumeration.records.front().description.view());
  return Page("mirelprobe: " + first, body, true);
}

namespace {

// Not discrete, and the system prefers another adapter: an agreement only when
// that adapter has no discrete name either.
std::string IgnoredCell(std::size_t agree, std::size_t ignored) {
  if (!ignored) return Cell(std::to_string(agree) + " agree", "n");
  return Cell((agree ? std::to_string(agree) + " agree, " : std::string()) + std::to_string(ignored) +
                  " ignore a later discrete adapter",
              "n disagree");
}

std::string BatchHeading(const HtmlBatch& batch) {
  const bool expect = !batch.expectFile.empty();
  return "<h1>mirelprobe: " + std::to_string(batch.machines) + " snapshots</h1>\n" + "<p>Keyword list: " +
         E(batch.keywordSource) + ", " + std::to_string(batch.keywordCount) +
         (batch.keywordCount == 1 ? " entry" : " entries") +
         (expect ? "; expected verdicts from " + E(batch.expectFile) : "") + ".</p>\n";
}

std::string SummaryTable(const HtmlBatch& batch, const Groups* groups) {
  const std::size_t read = batch.machines - batch.unreadable;
  std::string b = "<h2>Summary</h2>\n<div class=\"scroll\"><table id=\"summary\">\n<tbody>\n";
  auto row = [&](const std::string& label, std::size_t n) {
    b += "<tr><th>" + label + "</th>" + Cell(std::to_string(n), "n") + "</tr>\n";
  };
  row("snapshots replayed", read);
  if (batch.unreadable) row("snapshots that could not be read", batch.unreadable);
  row("discrete yes", batch.discrete);
  row("discrete no", read - batch.discrete);
  row("unsupported yes", batch.unsupported);
  row("unsupported no", read - batch.unsupported);
  if (groups) {
    row("verdicts that differ from the expect file", groups->Machines(GroupKind::kFlip));
    row("reasons that changed without a flip", groups->Machines(GroupKind::kReason));
    row("snapshots the expect file lacks", groups->Machines(GroupKind::kNew));
    row("expected snapshots not replayed", groups->Machines(GroupKind::kRemoved));
  }
  return b + "</tbody>\n</table></div>\n";
}

std::string GroupRow(GroupKind kind, const Group& g) {
  const std::string names = GroupMachines(g, [](const std::string& m) { return E(m); });
  return std::string(kind == GroupKind::kFlip ? "<tr class=\"bad\">" : "<tr>") + Cell(std::to_string(g.count), "n") +
         Cell(E(GroupText(g))) + Cell(names) + "</tr>\n";
}

// Empty when no group of the kind: a section only for what happened.
std::string GroupSection(const Groups& groups, GroupKind kind, const char* title) {
  const std::vector<const Group*> list = groups.Sorted(kind);
  if (list.empty()) return std::string();
  std::string b = "<h3>" + std::string(title) + " (" + std::to_string(groups.Machines(kind)) + ")</h3>\n"
                  "<div class=\"scroll\"><table class=\"sortable groups\">\n<thead><tr><th>Machines</th><th>What</th>"
                  "<th>Which</th></tr></thead>\n<tbody>\n";
  for (const Group* g : list) b += GroupRow(kind, *g);
  return b + "</tbody>\n</table></div>\n";
}

std::string DifferencesSection(const Groups& groups) {
  const std::pair<GroupKind, const char*> sections[] = {{GroupKind::kFlip, "Flips"},
                                                        {GroupKind::kReason, "Reasons changed without a flip"},
                                                        {GroupKind::kNew, "New machines"},
                                                        {GroupKind::kRemoved, "Removed machines"}};
  std::string found;
  for (const auto& [kind, title] : sections) found += GroupSection(groups, kind, title);
  if (found.empty()) found = "<p>None: every verdict matches.</p>\n";
  return "<h2>Differences from the expect file</h2>\n" + found;
}

std::string OpinionTable(const OpinionTally& t) {
  return "<div class=\"scroll\"><table id=\"second-opinion\">\n<thead><tr><th>Keyword verdict</th>"
         "<th>The system prefers the first adapter</th><th>The system prefers another adapter</th></tr></thead>\n<tbody>\n"
         "<tr><th>discrete</th>" + Cell(std::to_string(t.Count(Opinion::AgreeDiscrete)) + " agree", "n") +
         Cell(std::to_string(t.Count(Opinion::DiscreteNotPreferred)) + " disagree", "n disagree") + "</tr>\n"
         "<tr><th>not discrete</th>" + Cell(std::to_string(t.Count(Opinion::PreferredNotDiscrete)) + " disagree", "n disagree") +
         IgnoredCell(t.Count(Opinion::AgreeIntegrated), t.Count(Opinion::DiscreteIgnored)) +
         "</tr>\n</tbody>\n</table></div>\n";
}

// The machines of one kind of disagreement, as many as the tally kept.
std::string DisagreementList(const OpinionTally& t, Opinion kind, const std::vector<OpinionTally::Listed>& listed) {
  if (listed.empty()) return std::string();
  std::string title = OpinionLabel(kind);
  title[0] = static_cast<char>(title[0] - 'a' + 'A');
  std::string b = "<h3>" + E(title) + " (" + std::to_string(t.Count(kind)) + ")</h3>\n<ul>\n";
  for (const OpinionTally::Listed& m : listed) b += "<li class=\"disagree\">" + E(m.file) + ": " + E(m.note) + "</li>\n";
  if (t.Count(kind) > listed.size()) b += "<li>and " + std::to_string(t.Count(kind) - listed.size()) + " more</li>\n";
  return b + "</ul>\n";
}

std::string SecondOpinionSection(const OpinionTally& t) {
  std::string b = "<h2>Second opinion</h2>\n<p>The keyword verdict (discrete) against the system's own high-performance "
                  "choice (IDXGIFactory6), on machines with two or more adapters.</p>\n" +
                  OpinionTable(t);
  const std::string none = t.WithoutText();
  if (!none.empty()) b += "<p>Without a second opinion: " + E(none) + ".</p>\n";
  b += DisagreementList(t, Opinion::DiscreteNotPreferred, t.discreteNotPreferred);
  b += DisagreementList(t, Opinion::PreferredNotDiscrete, t.preferredNotDiscrete);
  b += DisagreementList(t, Opinion::DiscreteIgnored, t.discreteIgnored);
  return b;
}

std::string WarningsSection(const std::vector<Note>& warnings) {
  if (warnings.empty()) return std::string();
  std::string b = "<h2>Warnings about the list</h2>\n<ul>\n";
  for (const Note& n : warnings) b += "<li>" + E(n.text) + "</li>\n";
  return b + "</ul>\n";
}

std::string ExpectedCell(const HtmlBatchRow& r) {
  if (!r.expected) return Cell("new");
  if (r.differences.empty()) return Cell("as expected");
  std::string d;
  for (const std::string& x : r.differences) d += (d.empty() ? "" : "; ") + E(x);
  return Cell(d, "bad");
}

std::string MachineRow(const HtmlBatchRow& r, bool expect) {
  if (!r.ok) {
    return "<tr class=\"bad\">" + std::string(expect ? Cell("could not be read", "bad") : "") + Cell(E(r.file)) +
           "<td colspan=\"6\">could not be read: " + E(r.error) + "</td></tr>\n";
  }
  return "<tr>" + (expect ? ExpectedCell(r) : std::string()) + Cell(E(r.file)) + Cell(E(r.firstName)) +
         YesNoCell(r.verdict.discrete) + YesNoCell(r.verdict.unsupported) + Cell(NameText(r.verdict)) +
         Cell(E(r.rule) + (r.deciding.empty() ? "" : ": " + E(r.deciding)) +
              (r.adapterName.empty() ? "" : " <q>" + E(r.adapterName) + "</q>")) +
         Cell(E(OpinionLabel(r.opinion)), Disagrees(r.opinion) ? "disagree" : nullptr) + "</tr>\n";
}

std::string MachinesSection(const HtmlBatch& batch) {
  if (batch.tableOmitted) {
    return "<h2>Machines</h2>\n<p>A row per machine is left out of a batch this size; the groups above count them, "
           "and --json lists every machine's verdict.</p>\n";
  }
  const bool expect = !batch.expectFile.empty();
  // With an expect file the column that marks flips comes first, where it stays
  // in view (sticky) however far a narrow screen scrolls the table.
  std::string b = "<h2>Machines</h2>\n<div class=\"scroll\"><table id=\"machines\" class=\"sortable\">\n<thead><tr>" +
                  std::string(expect ? "<th>Expected</th>" : "") +
                  "<th>Snapshot</th><th>First adapter</th><th>Discrete</th><th>Unsupported</th><th>Name</th>"
                  "<th>Unsupported by</th><th>Second opinion</th></tr></thead>\n<tbody>\n";
  for (const HtmlBatchRow& r : batch.rows) b += MachineRow(r, expect);
  return b + "</tbody>\n</table></div>\n";
}

}  // namespace

std::string HtmlBatchPage(const HtmlBatch& batch) {
  const Groups* groups = batch.expectFile.empty() ? nullptr : batch.groups;
  std::string b = BatchHeading(batch) + SummaryTable(batch, groups);
  if (groups) b += DifferencesSection(*groups);
  if (batch.tally) b += SecondOpinionSection(*batch.tally);
  if (batch.keywords && batch.uses && batch.uses->size() == batch.keywords->size()) {
    b += KeywordTable(*batch.keywords, *batch.uses);
  }
  b += WarningsSection(batch.warnings) + MachinesSection(batch);
  return Page("mirelprobe: " + std::to_string(batch.machines) + " snapshots", b, true);
}

namespace {

std::string LogHeading(const LogReplayInput& in) {
  const DebugLogRead& log = *in.log;
  std::string b = "<h1>Replay of a debug.log</h1>\n<p>Log " + E(in.source) + " (no DLL involved): " +
                  std::to_string(log.calls.size()) + (log.calls.size() == 1 ? " call" : " calls") +
                  " of GetDiscreteGraphicsInfo in " + std::to_string(log.lines) + " lines";
  if (log.otherLines) b += ", " + std::to_string(log.otherLines) + " lines of other writers skipped";
  b += ".</p>\n<p>What a debug.log does not tell:</p>\n<ul>\n";
  for (const std::string& s : NotInLog(in)) b += "<li>" + E(s) + "</li>\n";
  return b + "</ul>\n";
}

std::string LoggedAdapters(const Machine& m) {
  if (m.FactoryFailed()) {
    std::string a = "CreateDXGIFactory1 failed: hr " + E(HresultText(m.enumeration.factoryResult));
    return m.Interrupted() ? a + "<br>ended with an exception" : a;
  }
  std::string adapters;
  for (const AdapterRecord& r : m.enumeration.records) {
    adapters += (adapters.empty() ? "" : "<br>") + ("#" + std::to_string(r.index) + " " + E(r.description.view()));
  }
  for (const DescFailure& d : m.enumeration.descFailures) {
    adapters += (adapters.empty() ? "" : "<br>") +
                ("#" + std::to_string(d.index) + " GetDesc failed: hr " + E(HresultText(d.result)));
  }
  if (m.Interrupted()) adapters += (adapters.empty() ? "" : "<br>") + std::string("ended with an exception");
  return adapters;
}

std::string CallRow(std::size_t i, const LoggedCall& c, const Explanation& e) {
  std::string state;
  if (c.startMissing) state += "<br><em>its start is not in the log</em>";
  if (c.cutAtEnd) state += "<br><em>cut: the log stops inside it</em>";
  return std::string(c.startMissing || c.cutAtEnd ? "<tr class=\"disagree\">" : "<tr>") +
         Cell(std::to_string(i + 1), "n") + Cell(std::to_string(c.line), "n") + Cell(E(c.loggedAt) + state) +
         YesNoCell(e.verdict.discrete) + YesNoCell(e.verdict.unsupported) + Cell(NameText(e.verdict)) +
         Cell(LoggedAdapters(c.machine)) + Cell(E(e.unsupported.front().text)) + "</tr>\n";
}

std::string CallsTable(const DebugLogRead& log, const std::vector<Explanation>& calls) {
  std::string b = "<h2>Calls</h2>\n<div class=\"scroll\"><table id=\"calls\" class=\"sortable\">\n<thead><tr><th>Call</th>"
                  "<th>Line</th><th>Logged at</th><th>discrete</th><th>unsupported</th><th>name</th>"
                  "<th>Adapters, as logged</th><th>Why unsupported</th></tr></thead>\n<tbody>\n";
  for (std::size_t i = 0; i < calls.size(); ++i) b += CallRow(i, log.calls[i], calls[i]);
  return b + "</tbody>\n</table></div>\n";
}

std::string LogNotes(const LogReplayInput& in, const std::vector<Explanation>& calls) {
  std::vector<const Note*> notes;
  for (const Explanation& e : calls) {
    for (const Note& n : e.notes) notes.push_back(&n);
  }
  for (const Note& n : in.keywordNotes) notes.push_back(&n);
  return NotesList(notes);
}

std::string LogKeywordSection(const LogReplayInput& in) {
  const mirel::KeywordList& k = *in.keywords;
  std::string b = "<h2>Keyword list</h2>\n<p>" +
                  (in.keywordSource == "file" ? "From " + E(in.keywordFile) : std::string("Built-in")) + ", " +
                  std::to_string(k.size()) + (k.size() == 1 ? " entry" : " entries") + ":";
  for (std::size_t i = 0; i < k.size(); ++i) b += std::string(i ? ", " : " ") + "<code>" + E(k[i]) + "</code>";
  return b + "</p>\n";
}

}  // namespace

std::string LogHtmlPage(const LogReplayInput& in, const std::vector<Explanation>& calls) {
  const std::string body = LogHeading(in) + CallsTable(*in.log, calls) + LogNotes(in, calls) + LogKeywordSection(in);
  return Page("mirelprobe: replay of " + in.source, body, true);
}

}  // namespace mirelprobe
