#pragma once
// A note on what would surprise a reader of the verdict, with the stable code the
// --json report carries (the codes and their meaning are listed in the schema).
#include <string>

namespace mirelprobe {

struct Note {
  std::string code;
  std::string text;
};

}  // namespace mirelprobe
