// Which block loops the processor can run. Alone in its file: a test build links
// its own answer instead to run the scalar loops.
#include "diagnostics/text_convert_detail.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace mirel {
namespace text_detail {

bool ProcessorHasSse2() {
#if defined(__SSE2__)
  return true;  // the build requires it
#elif defined(__x86_64__) || defined(__i386__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // Leaf 1, EDX bit 26. __get_cpuid checks that the processor has CPUID and the leaf.
  return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (edx & bit_SSE2) != 0;
#else
  return false;
#endif
}

}  // namespace text_detail
}  // namespace mirel
