#include "snapshot_plain.h"

namespace mirelprobe {

// Without simdjson every snapshot goes to the document reader.
bool ReadPlainSnapshot(const char*, std::size_t, Machine&, std::string&) { return false; }

}  // namespace mirelprobe
