#include "gpu/graphics_probe.h"

#include <cstring>
#include <string_view>

#include "diagnostics/last_error.h"
#include "diagnostics/log.h"
#include "diagnostics/text_convert.h"
#include "gpu/adapter_assessment.h"
#include "gpu/dxgi_enumeration.h"
#include "gpu/unsupported_vga_list.h"
#include "gpu/windows_version.h"

namespace mirel {

namespace {

// Every failure, inside the enumeration or not, ends the same way.
bool ReportFailure(char* nameOut, bool* unsupportedOut, const SavedLastError& callerError) noexcept {
  try {
    MIREL_LOG(Severity::Error, kProbeLogFile, 200) << "EnumAdapters error";
  } catch (...) {
    // Logging is what failed; the outputs below still say so.
  }
  callerError.Restore();
  if (nameOut) std::memcpy(nameOut, kUnknownAdapterName, sizeof(kUnknownAdapterName) - 1);
  if (unsupportedOut) *unsupportedOut = true;
  return false;
}

}  // namespace

bool ProbeDiscreteGraphics(char* nameOut, bool* unsupportedOut) noexcept {
  const SavedLastError callerError;
  if (unsupportedOut) *unsupportedOut = false;
  try {
    MIREL_LOG(Severity::Info, kProbeLogFile, 159) << "GetDiscreteGraphicsInfo start";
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
    const Utf8Text converted(verdict.loweredFirstName);
    const std::string_view name = converted.view();
    if (verdict.unsupported && unsupportedOut) *unsupportedOut = true;
    // strncpy over min(length, 500): the name holds no NUL, so exactly those bytes, no terminator.
    const std::size_t count = name.size() < kLongestReportedName ? name.size() : kLongestReportedName;
    if (nameOut && count != 0) std::memcpy(nameOut, name.data(), count);
    return verdict.discrete;
  } catch (...) {
    return ReportFailure(nameOut, unsupportedOut, callerError);
  }
}

}  // namespace mirel
