// --replay over arbitrary bytes from debug.log seeds: the log reader, which
// --replay picks by the content.
#include "mirelprobe_reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mirelprobe;
  return mirel_fuzz::FuzzReader(mirel_fuzz::Reader::kReplay, data, size, {kExitOk, kExitSnapshot, kExitRecordedDiffers});
}
