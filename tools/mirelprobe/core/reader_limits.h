#pragma once
// What the tool's readers take at most. Past a limit a file is refused with the
// status of that file, quickly and in memory a small multiple of its size; every
// limit is far beyond what a real file holds, and whatever the tool writes about
// an input it accepts, it reads back (the README and the schema state them too).
#include <cstddef>

#include "core_interface.h"

namespace mirelprobe {

// Nesting of arrays and objects in any JSON file the tool reads; its own go 6 deep.
constexpr std::size_t kMostJsonDepth = 32;

// A keyword file: its bytes, and its JSON values (one per entry in a list of
// strings). 10,000 keywords are about 200 KB.
constexpr std::size_t kMaxKeywordBytes = std::size_t{16} << 20;
constexpr std::size_t kMostKeywordValues = std::size_t{1} << 18;

// A snapshot, as --capture writes it: at most the DLL's adapters, each text of
// the machine's context short.
constexpr std::size_t kMaxSnapshotBytes = std::size_t{1} << 20;
constexpr std::size_t kMostAdapters = mirel::kMostAdapterRequests;  // described and failed together
constexpr std::size_t kMostContextBytes = 256;  // capturedAt, toolVersion, dllFileVersion, factoryInterface

// A --json report holds a machine and the keyword list it was assessed with.
// Each byte of a keyword file becomes at most three in the report (a bad byte is
// U+FFFD), each entry adds its indent, quotes, comma and line feed; the machine,
// its reasons and notes take far less than the rest (a test writes the largest).
constexpr std::size_t kMostMachineValues = std::size_t{1} << 16;
constexpr std::size_t kMaxReportBytes =
    3 * kMaxKeywordBytes + 16 * kMostKeywordValues + (std::size_t{4} << 20);  // 56 MiB
constexpr std::size_t kMostReportValues = kMostKeywordValues + kMostMachineValues;

// An expect file. Each value the tool writes there takes at least 9 bytes (its
// member's line: indent, quoted name, value), so a file of the byte limit holds
// fewer values than these.
constexpr std::size_t kMaxExpectBytes = std::size_t{64} << 20;
constexpr std::size_t kMostExpectValues = std::size_t{1} << 23;

static_assert(kMaxReportBytes == std::size_t{56} << 20, "the README and the schema say 56 MiB");

}  // namespace mirelprobe
