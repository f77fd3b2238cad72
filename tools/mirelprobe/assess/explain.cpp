/*
 * Turns one machine's enumeration into a verdict and the sentences that justify it. Explain picks
 * one of three paths: the factory could not be made, the enumeration ended with an exception, or
 * the adapters were listed and the module's own assessment runs on them. On the last path the
 * verdict is filled first, and the steps that word it then share one Assessed bundle of
 * references. The verdict is taken from the module's functions rather than worked out again here,
 * so the reasons describe the module's decision. Notes about an early end of the enumeration and
 * the reason for the factory interface follow on all three paths.
 */
#include "explain.h"

#include "core_interface.h"
#include "hresult_names.h"
#include "list_warnings.h"
#include "text_format.h"

namespace mirelprobe {

namespace {

// Names an adapter by the index stored in its record, not by its position in the records. The two
// differ once an adapter could not be described: with adapter 0 missing, position 0 holds adapter
// 1.
std::string AdapterText(const AdapterRecord& r) { return "adapter " + std::to_string(r.index) + " " + Quote(r.description.view()); }


// ", only inside the word "r5000"" when every hit of the keyword is inside a
// longer word: the reader sees it where the keyword is named, pasted or not.
std::string InsideWordText(std::u16string_view keyword, const AdapterRecord& hit) {
  // Filled by InsideWord when it answers true. Otherwise the result is empty, so the caller can
  // append it without a test.
  std::u16string word;
  if (!InsideWord(keyword, LoweredName(hit.description.view()).view(), &word)) return {};
  return ", only inside the word " + Quote(word);
}

Reason MakeReason(const char* rule, std::string text) {
  Reason r;
  r.rule = rule;
  r.text = std::move(text);
  return r;
}

// The flag is needed beside the number because 0 is a valid adapter index and could not stand for
// "no adapter". The reason is taken by value and handed back, so the call can wrap MakeReason
// directly.
Reason AtAdapter(Reason r, std::uint32_t index) {
  r.hasAdapter = true;
  r.adapter = index;
  return r;
}

// "\"amd\", \"radeon\", ...", in the module's order.
std::string DiscreteKeywordsText() {
  std::string text;
  for (const mirel::DiscreteKeyword& k : mirel::kDiscreteKeywords) text += (text.empty() ? "" : ", ") + Quote(k.text);
  return text;
}

// Built on the first call and kept for the rest of the program, which is why a reference can be
// returned.
const std::string& SoftwarePrefixText() {
  static const std::string text = Quote(mirel::kSoftwareAdapterPrefix);
  return text;
}

// Meant for a machine without a described adapter, the only case in which the callers ask.
// Recorded description failures tell "adapters exist but none could be read" from "there are
// none".
std::string NoAdapterText(const Machine& m) {
  return m.enumeration.descFailures.empty() ? "there is no adapter" : "no adapter could be described";
}

// Leaves e.verdict as Explain created it, since no name was judged. The note is there because a
// machine without adapters is marked unsupported and this one is not.
void ExplainFactoryFailure(const Machine& m, Explanation& e) {
  const std::string hr = HresultText(m.enumeration.factoryResult);
  e.discrete = MakeReason("factory-error", "no: CreateDXGIFactory1 failed (hr " + hr + "), no name was judged");
  e.unsupported.push_back(MakeReason("factory-error", "no: a factory failure is not reported as unsupported"));
  e.name = MakeReason("not-written", "not written: the factory could not be made");
  e.notes.push_back({"factory-failure-not-unsupported", "unsupported stays false when the DXGI factory cannot be made, unlike a machine without adapters"});
}

// The verdict comes from the module's FailureAnswer, but the "no" and "yes" in the texts are
// fixed, so a change to that answer needs the same change here. Adapters described before the
// exception play no part.
void ExplainException(Explanation& e) {
  const mirel::GraphicsAnswer answer = mirel::FailureAnswer();
  e.verdict.discrete = answer.discrete;
  e.verdict.unsupported = answer.unsupported;
  e.verdict.name = std::string(answer.name);
  e.verdict.nameWritten = !e.verdict.name.empty();
  e.discrete = MakeReason("exception", "no: the enumeration ended with an exception, no name was judged");
  e.unsupported.push_back(MakeReason("exception", "yes: the enumeration ended with an exception"));
  e.name = MakeReason("unknown", Quote(e.verdict.name) + ": the enumeration ended with an exception");
}

// The steps below share what the module's assessment found.
struct Assessed {
  const Machine& m;
  const mirel::KeywordList& keywords;
  const mirel::AdapterAssessment& a;
  const AdapterRecord* first;  // null: no adapter was described
};

void ExplainDiscrete(const Assessed& s, Explanation& e) {
  const Machine& m = s.m;
  const mirel::AdapterAssessment& a = s.a;
  const AdapterRecord* first = s.first;
  if (!first) {
    // Decided by the first record alone. A discrete name further down changes nothing here and is
    // only mentioned by NoteSurprises.
    e.discrete = MakeReason("no-adapter", "no: " + NoAdapterText(m) + ", so there is no first name");
  } else if (a.discrete) {
    e.discrete = AtAdapter(MakeReason("keyword", "yes: the first name contains " + Quote(a.discreteKeyword) + " (" +
                                                     AdapterText(*first) + ")"),
                           first->index);
    e.discrete.keyword = std::u16string(a.discreteKeyword);
  } else {
    e.discrete = AtAdapter(MakeReason("no-keyword", "no: the first name (" + AdapterText(*first) +
                                                        ") contains none of " + DiscreteKeywordsText()),
                           first->index);
  }
}

// Every rule that marks the machine unsupported, or why none does.
void ExplainUnsupported(const Assessed& s, Explanation& e) {
  const Machine& m = s.m;
  const mirel::KeywordList& keywords = s.keywords;
  const mirel::AdapterAssessment& a = s.a;
  const AdapterRecord* first = s.first;
  // The rules are tested independently, so several reasons can be listed. This one is pinned to
  // index 0 instead of first->index because the ids count only there.
  if (a.softwareAdapterFirst) {
    e.unsupported.push_back(AtAdapter(
        MakeReason("software-adapter", "yes: adapter 0 has the software render adapter's ids (vendor " +
                                           HexText(mirel::kSoftwareAdapterVendorId) + ", device " +
                                           HexText(mirel::kSoftwareAdapterDeviceId) + ")"),
        0));
  }
  // Uses first without a null test, so it depends on the module setting this flag only when there
  // is a record whose name could have the prefix.
  if (a.microsoftPrefix) {
    e.unsupported.push_back(
        AtAdapter(MakeReason("microsoft-prefix", "yes: the first name starts with " + SoftwarePrefixText() + " (" +
                                                     AdapterText(*first) + ")"),
                  first->index));
  }
  // One flag covers two situations: no adapter was described, or the first one was and its name is
  // empty. Only the second has an adapter to point at.
  if (a.emptyFirstName) {
    if (!first) {
      e.unsupported.push_back(MakeReason("no-adapter", "yes: " + NoAdapterText(m)));
    } else {
      e.unsupported.push_back(AtAdapter(MakeReason("empty-name", "yes: the first adapter's name is empty"), first->index));
    }
  }
  // recordPosition selects from the records, while the text and the reason carry the adapter's own
  // index. If adapter 0 could not be described, position 1 is adapter 2.
  if (a.keywordMatch) {
    const mirel::KeywordMatch& k = *a.keywordMatch;
    const AdapterRecord& hit = m.enumeration.records[k.recordPosition];
    Reason r = AtAdapter(MakeReason("keyword", "yes: keyword " + Quote(keywords[k.keywordIndex]) + " (place " +
                                                   std::to_string(k.keywordIndex + 1) + " of " +
                                                   std::to_string(keywords.size()) + " in the list) occurs in the name of " +
                                                   AdapterText(hit) + InsideWordText(keywords[k.keywordIndex], hit)),
                         hit.index);
    r.keyword = keywords[k.keywordIndex];
    // Places count from 1 for the reader: keywordIndex 4 in a list of 10 is "place 5 of 10", in
    // the text as in this field.
    r.place = k.keywordIndex + 1;
    e.unsupported.push_back(std::move(r));
  }
  // Has to stay after the rules above, because an empty list is how it knows that none applied. It
  // also means the list leaves this function with at least one reason.
  if (e.unsupported.empty()) {
    e.unsupported.push_back(MakeReason("none", "no: no keyword of the list (" + Count(keywords.size(), "entry", "entries") +
                                                   ") occurs in any adapter name"));
  }
}

void ExplainName(const Assessed& s, Explanation& e) {
  const Machine& m = s.m;
  const AdapterRecord* first = s.first;
  // Reads the verdict, so ExplainAssessment must have filled it before. A written name also
  // implies a first record, which the else branch relies on when it uses first->index.
  if (!e.verdict.nameWritten) {
    e.name = MakeReason("not-written", first ? "not written: the first name is empty" : "not written: " + NoAdapterText(m));
  } else {
    // A whole description always fits the name buffer, so the name is never cut.
    const std::string text = "the first name lower-cased (" + std::to_string(e.verdict.name.size()) + " bytes of UTF-8)";
    e.name = AtAdapter(MakeReason("first-name", text), first->index);
  }
}

// What would surprise a reader of the verdict.
void NoteSurprises(const Assessed& s, Explanation& e) {
  const Machine& m = s.m;
  const mirel::KeywordList& keywords = s.keywords;
  const mirel::AdapterAssessment& a = s.a;
  const AdapterRecord* first = s.first;
  // Starts at 1 because a.discrete has already answered for position 0. One such adapter is enough
  // to explain the surprise, so the search stops at the first.
  if (first && !a.discrete) {
    for (std::size_t i = 1; i < m.enumeration.records.size(); ++i) {
      if (!HasDiscreteKeyword(m.enumeration.records[i])) continue;
      e.notes.push_back({"discrete-not-first", AdapterText(m.enumeration.records[i]) +
                                                   " has a discrete name, but only the first adapter decides (hybrid "
                                                   "laptops often list the integrated adapter first)"});
      break;
    }
  }
  if (a.keywordMatch) {
    const mirel::KeywordMatch& k = *a.keywordMatch;
    // The wording rules out the software adapter and the prefix without testing either flag, so it
    // holds only while a match at position 0 excludes both.
    if (k.recordPosition == 0) {
      e.notes.push_back({"keyword-marks-first", "only the keyword list marks the first adapter (keyword " +
                                                    Quote(keywords[k.keywordIndex]) +
                                                    " is the first found in its name): it is not the software render "
                                                    "adapter and its name does not start with " +
                                                    SoftwarePrefixText()});
    } else {
      e.notes.push_back({"keyword-other-adapter", "the unsupported flag comes from " +
                                                      AdapterText(m.enumeration.records[k.recordPosition]) +
                                                      ", not from the first adapter: every adapter's name is searched"});
    }
  }
  // With the prefix rule already false, a hit here can only lie further inside the name.
  if (!a.microsoftPrefix && mirel::FindIn(a.loweredFirstName.view(), mirel::kSoftwareAdapterPrefix) != std::u16string_view::npos) {
    e.notes.push_back({"microsoft-not-prefix", "the first name has " + SoftwarePrefixText() +
                                                   " in it but does not start with it, so that rule does not apply"});
  }
  // Starts at 0, unlike the search for discrete names: the first record can have a nonzero index
  // when adapter 0 was not described. There is no break, so two such adapters give two notes.
  for (std::size_t i = 0; i < m.enumeration.records.size(); ++i) {
    const AdapterRecord& r = m.enumeration.records[i];
    if (r.index != 0 && HasSoftwareIds(r)) {
      e.notes.push_back(
          {"software-ids-not-first", AdapterText(r) + " has the software render adapter's ids, which count only at index 0"});
    }
  }
  // Only a failure before the first described adapter shifts the name. Failure at 0 with first at
  // 1 gives the note; first at 0 with a failure at 2 does not. The emptiness test must come before
  // front().
  if (first && first->index != 0 && !m.enumeration.descFailures.empty() && m.enumeration.descFailures.front().index < first->index) {
    e.notes.push_back({"desc-failure-shifts-first", "adapter " + std::to_string(m.enumeration.descFailures.front().index) +
                                                          " could not be described, so the first name comes from adapter " +
                                                          std::to_string(first->index) +
                                                          ", and the software render adapter's ids are not tested on it"});
  }
}

void ExplainAssessment(const Machine& m, const mirel::KeywordList& keywords, Explanation& e) {
  const mirel::AdapterAssessment a = mirel::AssessAdapters(m.enumeration.records, keywords);
  const AdapterRecord* first = m.enumeration.records.empty() ? nullptr : &m.enumeration.records.front();
  const std::string lowered = mirel::ConvertWideToUtf8(a.loweredFirstName.view());
  const mirel::GraphicsAnswer answer = mirel::AnswerOf(a, lowered);
  e.verdict.discrete = answer.discrete;
  e.verdict.unsupported = answer.unsupported;
  e.verdict.name = std::string(answer.name);
  // An empty name counts as not written, and ExplainName words its reason from this flag.
  e.verdict.nameWritten = !e.verdict.name.empty();

  // Holds references to this function's locals, so it must not outlive the call.
  const Assessed s{m, keywords, a, first};
  ExplainDiscrete(s, e);
  ExplainUnsupported(s, e);
  ExplainName(s, e);
  NoteSurprises(s, e);
}

void ExplainFactoryInterface(const Machine& m, Explanation& e) {
  if (m.fromLog) {
    e.factory = MakeReason("not-recorded", "not known: a debug.log does not record the Windows version that chooses it");
    return;
  }
  // Without a version there is nothing to check the recorded interface against, so it is shown but
  // not judged.
  if (!m.windows.known) {
    e.factory = m.factoryInterface.empty()
                    ? MakeReason("not-recorded", "not recorded")
                    : MakeReason("not-recorded", Shown(m.factoryInterface) + ": the Windows version that chose it is not recorded");
    return;
  }
  const mirel::WindowsVersion cls = mirel::ClassifyWindowsVersion(m.windows.major, m.windows.minor, m.windows.build);
  // Asks the module which interface the class gets and compares the GUID. The "Win8 (5)" in the
  // text below is typed in, so it must follow if FactoryInterfaceFor ever splits elsewhere.
  const bool older = mirel::SameGuid(mirel::FactoryInterfaceFor(cls), mirel::IID_IDXGIFactory1);
  const std::string chosen = older ? "IDXGIFactory1" : "IDXGIFactory2";
  const std::string product = WindowsProductName(m.windows);
  const std::string numbers = WindowsNumbers(m.windows) + (product.empty() ? "" : " (" + product + ")");
  const std::string classText =
      std::string(WindowsVersionName(cls)) + " (" + std::to_string(static_cast<std::int32_t>(cls)) + ")";
  e.factory = MakeReason("version-class", chosen + ": Windows " + numbers + " is class " + classText + ", " +
                                              (older ? "below" : "not below") + " Win8 (5), which asks for " +
                                              (older ? "the older IDXGIFactory1" : "IDXGIFactory2"));
  if (!m.factoryInterface.empty() && m.factoryInterface != chosen) {
    e.notes.push_back({"factory-interface-mismatch", "the enumeration used " + Shown(m.factoryInterface) + ", but Windows " +
                                                         numbers + " gives " + chosen});
  }
}

}  // namespace

// Names are compared only when both were written: two verdicts with equal flags and no written
// name are equal whatever their name fields hold.
bool operator==(const Verdict& a, const Verdict& b) {
  return a.discrete == b.discrete && a.unsupported == b.unsupported && a.nameWritten == b.nameWritten &&
         (!a.nameWritten || a.name == b.name);
}

// The order matters: a factory failure is answered first, then an exception, and the records are
// assessed only when neither occurred. The keywords have no effect on the first two.
Explanation Explain(const Machine& m, const mirel::KeywordList& keywords) {
  Explanation e;
  if (m.FactoryFailed()) {
    ExplainFactoryFailure(m, e);
  } else if (m.Interrupted()) {
    ExplainException(e);
  } else {
    ExplainAssessment(m, keywords, e);
  }
  // Without hasEndResult the stored code is not looked at, so a missing result is not mistaken for
  // S_OK, which is 0. DXGI_ERROR_NOT_FOUND is the normal end and adds no note.
  if (m.hasEndResult && m.enumeration.endResult == 0) {
    // The module's own stops: a DXGI that said S_OK without an adapter, or the bound.
    e.notes.push_back({"enumeration-ended-early",
                       "EnumAdapters1 answered S_OK without an adapter, or the walk stopped at its bound of " +
                           std::to_string(mirel::kMostAdapterRequests) +
                           " requests: any adapters after that were not seen"});
  } else if (m.hasEndResult && m.enumeration.endResult != kDxgiErrorNotFound) {
    e.notes.push_back({"enumeration-ended-early", "EnumAdapters1 ended with hr " + HresultText(m.enumeration.endResult) +
                                                      ", not DXGI_ERROR_NOT_FOUND: any adapters after that were not seen"});
  }
  ExplainFactoryInterface(m, e);
  return e;
}

}  // namespace mirelprobe
