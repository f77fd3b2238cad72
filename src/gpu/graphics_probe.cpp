#include "gpu/graphics_probe.h"

#include <cstring>
#include <string_view>

#include "diagnostics/last_error.h"
#include "diagnostics/log.h"
#include "diagnostics/text_convert.h"
#include "gpu/adapter_assessment.h"
#include "gpu/dxgi_enumeration.h"
#include "gpu/probe_log_sites.h"
#include "gpu/unsupported_vga_list.h"
#include "gpu/windows_version.h"

namespace mirel {

GraphicsAnswer AnswerOf(const AdapterAssessment& verdict, std::string_view loweredUtf8) noexcept {
  GraphicsAnswer answer;
  answer.discrete = verdict.discrete;
  answer.unsupported = verdict.unsupported;
  // strncpy over min(length, 500): the name holds no NUL, so exactly those bytes, no terminator.
  answer.name = loweredUtf8.substr(0, kLongestReportedName);
  return answer;
}

GraphicsAnswer FailureAnswer() noexcept {
  GraphicsAnswer answer;
  answer.unsupported = true;
  answer.name = std::string_view(kUnknownAdapterName, sizeof(kUnknownAdapterName) - 1);
  return answer;
}

namespace {

// The outputs a caller asked for; *unsupportedOut was cleared on entry.
bool WriteAnswer(const GraphicsAnswer& answer, char* nameOut, bool* unsupportedOut) noexcept {
  if (answer.unsupported && unsupportedOut) *unsupportedOut = true;
  if (nameOut && !answer.name.empty()) std::memcpy(nameOut, answer.name.data(), answer.name.size());
  return answer.discrete;
}

// Every failure, inside the enumeration or not, ends the same way.
bool ReportFailure(char* nameOut, bool* unsupportedOut, const SavedLastError& callerError) noexcept {
  try {
    MIREL_PROBE_LOG(kEnumerationErrorSite);
  } catch (...) {
    // Logging is what failed; the outputs below still say so.
  }
  callerError.Restore();
  return WriteAnswer(FailureAnswer(), nameOut, unsupportedOut);
}

}  // namespace

bool ProbeDiscreteGraphics(char* nameOut, bool* unsupportedOut) noexcept {
  const SavedLastError callerError;
  if (unsupportedOut) *unsupportedOut = false;
  try {
    MIREL_PROBE_LOG(kProbeStartSite);
  } catch (...) {
    return ReportFailure(nameOut, unsupportedOut, callerError);
  }

  EnumerationReport report;
  try {
    if (!EnumerateAdapters(FactoryInterfaceFor(CurrentWindowsVersion()), report)) return false;
  } catch (...) {
    return ReportFailure(nameOut, unsupportedOut, callerError);
  }

  try {
    const AdapterAssessment verdict = TheUnsupportedVgaList().Read(
        [&](const KeywordList& keywords) { return AssessAdapters(report.records, keywords); });
    const Utf8Text converted(verdict.loweredFirstName.view());
    return WriteAnswer(AnswerOf(verdict, converted.view()), nameOut, unsupportedOut);
  } catch (...) {
    return ReportFailure(nameOut, unsupportedOut, callerError);
  }
}

}  // namespace mirel
