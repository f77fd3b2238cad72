#pragma once
// What one DXGI enumeration saw: the input of the assessment and the content of a snapshot.
#include <cstdint>
#include <string>
#include <vector>

#include "gpu/adapter_assessment.h"
#include "gpu/dxgi_enumeration.h"

namespace mirelprobe {

// index, UTF-16 description, vendor id, device id: the records the module's assessment takes.
using AdapterRecord = mirel::AdapterRecord;

// index and GetDesc's HRESULT (result).
using DescFailure = mirel::DescFailure;

struct Machine {
  std::vector<AdapterRecord> adapters;  // in enumeration order
  std::vector<DescFailure> descFailures;
  bool factoryFailed = false;
  std::int32_t factoryHr = 0;
  bool exception = false;  // the enumeration ended with an exception
  bool hasEndResult = false;
  std::int32_t endResult = 0;  // what EnumAdapters1 ended with
  std::string factoryInterface;  // "IDXGIFactory1" or "IDXGIFactory2", when known
};

constexpr std::size_t kMaxDescriptionUnits = 127;
constexpr std::int32_t kDxgiErrorNotFound = static_cast<std::int32_t>(0x887A0002u);

inline bool HasSoftwareIds(const AdapterRecord& a) { return mirel::HasSoftwareAdapterIds(a); }

}  // namespace mirelprobe
