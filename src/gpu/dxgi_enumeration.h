#pragma once
// The platform half of the graphics probe: walks the DXGI adapters in order and
// yields their records, with an account of what happened for tools to print.
#include <cstdint>
#include <vector>

#include "gpu/adapter_assessment.h"
#include "gpu/dxgi_platform.h"
#include "gpu/probe_log_sites.h"
#include "gpu/windows_version.h"

namespace mirel {

// Classes below Win8 ask for the older factory interface.
inline const GUID& FactoryInterfaceFor(WindowsVersion version) noexcept {
  return static_cast<std::int32_t>(version) < static_cast<std::int32_t>(WindowsVersion::Win8)
             ? IID_IDXGIFactory1
             : IID_IDXGIFactory2;
}

// The walk asks for indexes 0 to 63 at most. No machine carries that many
// adapters; a DXGI that never runs out (an index that never ends, thousands of
// adapters) is cut there and judged on what came before.
inline constexpr std::uint32_t kMostAdapterRequests = 64;

struct DescFailure {
  std::uint32_t index = 0;
  std::int32_t result = 0;  // GetDesc's HRESULT
};

enum class EnumerationOutcome {
  NotRun,         // no enumeration has filled the report yet
  Interrupted,    // an exception left the enumeration; the report holds what came before
  FactoryFailed,  // CreateDXGIFactory1 failed, or succeeded without a factory; see factoryResult
  Completed,      // EnumAdapters1 returned something other than S_OK, S_OK without an
                  // adapter, or the walk reached kMostAdapterRequests; see endResult
};

struct EnumerationReport {
  EnumerationOutcome outcome = EnumerationOutcome::NotRun;
  GUID factoryInterface{};
  std::int32_t factoryResult = 0;
  std::vector<AdapterRecord> records;  // the adapters whose description could be read
  std::vector<DescFailure> descFailures;
  std::uint32_t requests = 0;  // EnumAdapters1 calls made
  std::int32_t endResult = 0;  // the EnumAdapters1 result that ended the walk (S_OK: no adapter, or the bound)
};

enum class EnumerationLog { On, Off };

// Fills report (which should be fresh) as it goes. Returns false when the factory
// cannot be made. Exceptions propagate, with every interface pointer released.
bool EnumerateAdapters(const GUID& factoryInterface, EnumerationReport& report,
                       EnumerationLog log = EnumerationLog::On);

}  // namespace mirel
