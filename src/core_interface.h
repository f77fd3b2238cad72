#pragma once
// What the programs built beside the DLL (tools/mirelprobe) take from mirel_core,
// in one place: a change to any of these names is a change to the tool too.
//
//   text conversion     ConvertWideToUtf8, ConvertUtf8ToWide
//   keyword list        KeywordList, UnsupportedVgaList, VgaListUpdate, BuildKeywordList,
//                       KeywordTextDetails, KeywordElement, JsonHeapAllocator
//   assessment          AdapterRecord, AdapterName, AssessAdapters, AdapterAssessment, KeywordMatch,
//                       HasSoftwareAdapterIds, kSoftwareAdapterVendorId/DeviceId,
//                       kSoftwareAdapterPrefix, kDiscreteKeywords, FindDiscreteKeyword,
//                       FindIn, LowerAsciiInto
//   the three outputs   GraphicsAnswer, AnswerOf, FailureAnswer, kLongestReportedName
//   enumeration         EnumerationReport, EnumerationOutcome, DescFailure, EnumerateAdapters,
//                       EnumerationLog, FactoryInterfaceFor, IID_IDXGIFactory1/2, SameGuid, ComPtr
//   Windows version     WindowsVersion, ClassifyWindowsVersion, SystemVersionInfo,
//                       TheSystemVersionInfo
//   the probe's log     ProbeLogSite, kProbeStartSite and the other sites, kProbeLogFile,
//                       SeverityName
//   SDK layout          sdk::kUrlSourceBytes, sdk::kUrlSourceAlignment
//   SDK calls           CallCatchingAnyException (running an SDK's code to watch it)
#include "diagnostics/text_convert.h"
#include "gpu/adapter_assessment.h"
#include "gpu/com_ptr.h"
#include "gpu/dxgi_enumeration.h"
#include "gpu/graphics_probe.h"
#include "gpu/probe_log_sites.h"
#include "gpu/unsupported_vga_list.h"
#include "gpu/vga_list_json.h"
#include "gpu/windows_version.h"
#include "player/sdk_guard.h"
#include "player/sdk_layout.h"
