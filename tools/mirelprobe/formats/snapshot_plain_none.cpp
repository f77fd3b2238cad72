#include "snapshot_plain.h"

namespace mirelprobe {

// Without simdjson every snapshot goes to the document reader.
bool ReadPlainSnapshot(const char*, std::size_t, bool, Machine&, std::string&) { return false; }

}  // namespace mirelprobe
