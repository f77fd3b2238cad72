// --expect over arbitrary bytes: the expect file's reader.
#include "mirelprobe_reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mirelprobe;
  return mirel_fuzz::FuzzReader(mirel_fuzz::Reader::kExpect, data, size, {kExitOk, kExitExpectDiffers, kExitExpectFile});
}
