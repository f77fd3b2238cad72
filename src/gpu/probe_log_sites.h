#pragma once
// The graphics probe's log sites: the severity, line and leading text of each
// line it writes to "debug.log", in one place for the probe and for readers of
// the log.
#include "diagnostics/log.h"

namespace mirel {

// The probe's log sites name the module's main source file.
inline constexpr char kProbeLogFile[] = "mirelplayer_wrapper.cpp";

struct ProbeLogSite {
  Severity severity;
  int line;
  const char* text;  // the first operand; an HRESULT or a name may follow it
};

inline constexpr ProbeLogSite kProbeStartSite{Severity::Info, 159, "GetDiscreteGraphicsInfo start"};
inline constexpr ProbeLogSite kFactoryErrorSite{Severity::Error, 171, "CreateDXGIFactory1 error, hr:"};
inline constexpr ProbeLogSite kDescErrorSite{Severity::Error, 181, "GetDesc error, hr:"};
inline constexpr ProbeLogSite kAdapterNameSite{Severity::Info, 189, "EnumAdapters name:"};
inline constexpr ProbeLogSite kEnumerationErrorSite{Severity::Error, 200, "EnumAdapters error"};

}  // namespace mirel

// A log statement at one of the sites above; further operands may follow.
#define MIREL_PROBE_LOG(site) MIREL_LOG((site).severity, ::mirel::kProbeLogFile, (site).line) << (site).text
