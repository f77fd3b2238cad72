#pragma once
// The graphics vendors a survey of Windows machines meets, by the PCI vendor id
// DXGI reports: the one table of their names in the tool.
#include <cstdint>

namespace mirelprobe {

// "NVIDIA", "AMD/ATI", ...; null for an id not in the table.
const char* VendorName(std::uint32_t vendorId);

}  // namespace mirelprobe
