#include "gpu/dxgi_enumeration.h"

#include <cstddef>

#include "diagnostics/log.h"
#include "gpu/com_ptr.h"

namespace mirel {

namespace {

void FillRecord(AdapterRecord& record, std::uint32_t index, const DXGI_ADAPTER_DESC& desc) noexcept {
  // The field holds 128 units with a terminator; a full field is taken whole.
  constexpr std::size_t capacity = sizeof(DXGI_ADAPTER_DESC::Description) / sizeof(DXGI_ADAPTER_DESC::Description[0]);
  static_assert(capacity == AdapterName::kCapacity, "a record holds a whole description field");
  std::size_t length = 0;
  while (length < capacity && desc.Description[length] != 0) ++length;
  record.index = index;
  record.description.Assign(desc.Description, length);
  record.vendorId = desc.VendorId;
  record.deviceId = desc.DeviceId;
}

}  // namespace

bool EnumerateAdapters(const GUID& factoryInterface, EnumerationReport& report, EnumerationLog log) {
  const bool logging = log == EnumerationLog::On;
  // Until it ends one way or the other, an exception may leave it.
  report.outcome = EnumerationOutcome::Interrupted;
  report.factoryInterface = factoryInterface;

  ComPtr<IDXGIFactory1> factory;
  const HRESULT created = CreateDXGIFactory1(factoryInterface, factory.OutVoid());
  report.factoryResult = static_cast<std::int32_t>(created);
  if (created < 0) {
    if (logging) {
      MIREL_PROBE_LOG(kFactoryErrorSite) << static_cast<long>(created);
    }
    factory.Reset();  // a failed call may still have left a pointer behind
    report.outcome = EnumerationOutcome::FactoryFailed;
    return false;
  }
  if (!factory) {
    // Success without a factory: a failed call in all but its code. The code is
    // no error code, so there is no error line to write.
    report.outcome = EnumerationOutcome::FactoryFailed;
    return false;
  }

  // Machines have a few adapters: one block for their records, not one per growth.
  report.records.reserve(8);
  for (std::uint32_t index = 0; index < kMostAdapterRequests; ++index) {
    // Scoped to one request: each adapter is released before the next is asked for.
    ComPtr<IDXGIAdapter1> adapter;
    ++report.requests;
    const HRESULT found = factory->EnumAdapters1(index, adapter.Out());
    // S_OK without an adapter ends the walk like any other result.
    if (found != S_OK || !adapter) {
      report.endResult = static_cast<std::int32_t>(found);
      break;
    }
    DXGI_ADAPTER_DESC desc;
    std::memset(&desc, 0, sizeof(desc));
    const HRESULT described = adapter->GetDesc(&desc);
    if (described < 0) {
      report.descFailures.push_back(DescFailure{index, static_cast<std::int32_t>(described)});
      if (logging) MIREL_PROBE_LOG(kDescErrorSite) << static_cast<long>(described);
      continue;
    }
    // Made here and copied (only the name's units in use): a record made in the
    // vector would be value-initialised, zeroing all of its name.
    AdapterRecord record;
    FillRecord(record, index, desc);
    report.records.push_back(record);
    if (logging) {
      MIREL_PROBE_LOG(kAdapterNameSite) << WideText(report.records.back().description.c_str());
    }
  }
  report.outcome = EnumerationOutcome::Completed;
  return true;
}

}  // namespace mirel
