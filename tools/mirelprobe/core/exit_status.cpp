#include "exit_status.h"

namespace mirelprobe {

const ExitStatusRow& ExitStatusOf(int status) {
  constexpr int kRows = sizeof kExitStatuses / sizeof kExitStatuses[0];
  return kExitStatuses[status >= 0 && status < kRows ? status : kExitInternal];
}

std::string ExitStatusHelp() {
  std::string text;
  for (const ExitStatusRow& row : kExitStatuses) {
    const std::string number = std::to_string(row.status);
    text += std::string(4 - number.size(), ' ') + number + " " + row.help + "\n";
  }
  return text;
}

}  // namespace mirelprobe
