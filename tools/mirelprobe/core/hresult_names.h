#pragma once
// The names of the HRESULTs a DXGI call is likely to return.
#include <cstdint>
#include <string>

namespace mirelprobe {

// "DXGI_ERROR_UNSUPPORTED", "E_FAIL", ...; null when the code has no name here.
const char* HresultName(std::int32_t hr);

// "0x887A0004 DXGI_ERROR_UNSUPPORTED", or the hex alone.
std::string HresultText(std::int32_t hr);

}  // namespace mirelprobe
