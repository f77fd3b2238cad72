// mirelprobe: explains GetDiscreteGraphicsInfo's verdict on this machine, or on a snapshot.
#include <cstdio>

#include "live.h"
#include "run.h"

int main(int argc, char** argv) {
  std::string out, err;
  int status = 1;
  try {
    mirelprobe::PrepareOutput();
    status = mirelprobe::Run(mirelprobe::CommandLineArgs(argc, argv), out, err);
  } catch (...) {
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  if (status != 0 && err.empty()) {
    std::fputs("mirelprobe: out of memory\n", stderr);
  } else {
    std::fwrite(err.data(), 1, err.size(), stderr);
  }
  return status;
}
