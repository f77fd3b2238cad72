#include "text_file.h"

namespace mirelprobe {

std::FILE* OpenFile(const std::string& utf8Path, bool forWriting) {
  return std::fopen(utf8Path.c_str(), forWriting ? "wb" : "rb");
}

}  // namespace mirelprobe
