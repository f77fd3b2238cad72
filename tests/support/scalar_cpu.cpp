// Linked in place of the processor check: the conversions take their scalar
// loops, as on a processor without SSE2.
#include "diagnostics/text_convert_detail.h"

namespace mirel {
namespace text_detail {

bool ProcessorHasSse2() { return false; }

}  // namespace text_detail
}  // namespace mirel
