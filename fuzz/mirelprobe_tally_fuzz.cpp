// --merge over arbitrary bytes: the tally's reader, and the report made of what it read.
#include "mirelprobe_reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mirelprobe;
  return mirel_fuzz::FuzzReader(mirel_fuzz::Reader::kTally, data, size, {kExitOk, kExitSnapshot, kExitRecordedDiffers});
}
