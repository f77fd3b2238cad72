#pragma once
// A snapshot read in one pass over its JSON events, without a document: a
// fleet's replay reads a million of them. It takes snapshots as --capture and
// fleet exports write them, and gives up on anything it is not sure of (a
// report, a member twice, a value of another type, descriptionUnits, a version
// text only sscanf reads, any fault); the document reader then decides, with its
// own messages. What it accepts, it reads exactly as the document reader does.
#include <cstddef>
#include <string>

#include "machine.h"

namespace mirelprobe {

// true: machine and machineName hold the snapshot read (the storage they had is
// used again); false: they hold nothing of use, and the document reader must
// read these bytes. Throws std::bad_alloc when memory runs out.
// padded: kLinePadding bytes can be read after the bytes, which then need no copy.
bool ReadPlainSnapshot(const char* bytes, std::size_t size, bool padded, Machine& machine, std::string& machineName);

}  // namespace mirelprobe
