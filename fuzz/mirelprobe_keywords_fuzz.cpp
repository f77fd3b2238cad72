// --keywords over arbitrary bytes: the keyword file's reader and check.
#include "mirelprobe_reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mirelprobe;
  return mirel_fuzz::FuzzReader(mirel_fuzz::Reader::kKeywords, data, size, {kExitOk, kExitKeywords, kExitKeywordFile});
}
