#pragma once
// The human report and the --json report of one run.
#include <string>
#include <string_view>
#include <vector>

#include "explain.h"
#include "gpu/unsupported_vga_list.h"
#include "machine.h"

namespace mirelprobe {

struct ReportInput {
  bool replay = false;
  std::string source;  // the DLL's path, or the snapshot file
  const Machine* machine = nullptr;
  const Explanation* explanation = nullptr;
  Verdict verdict;  // the DLL's own, or in a replay the assessment's
  std::string keywordFile;  // empty: the built-in list
  const mirel::KeywordList* keywords = nullptr;
  std::vector<std::string> keywordNotes;
};

bool Agree(const ReportInput& in);

std::string HumanReport(const ReportInput& in);
std::string JsonReport(const ReportInput& in);

// A text in double quotes, control characters escaped, for one-line output.
std::string Quote(const std::string& utf8);
std::string Quote(std::u16string_view text);

}  // namespace mirelprobe
