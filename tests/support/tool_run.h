#pragma once
// mirelprobe's Run as the tool tests call it: the status and both outputs, which
// start as "sentinel" so that a test sees whether the tool wrote them; and the
// human report's text as a test compares it.
#include <string>
#include <vector>

#include "run.h"

namespace mirel_test {

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

inline ToolRun RunTool(const std::vector<std::string>& args) {
  ToolRun r;
  r.out = r.err = "sentinel";
  r.status = mirelprobe::Run(args, r.out, r.err);
  return r;
}

// White space runs as one blank: the human report breaks long lines.
inline std::string Squeezed(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n';
    if (!blank || out.empty() || out.back() != ' ') out += blank ? ' ' : c;
  }
  return out;
}

}  // namespace mirel_test
