#pragma once
// The export names of a 32-bit Windows DLL, read from the file's bytes (no
// loader: the native build checks a copied DLL too). The bytes are untrusted:
// every offset is checked against the file.
#include <string>
#include <vector>

namespace mirelprobe {

enum class PeStatus {
  kOk,
  kNotPe,      // no MZ header or no PE signature
  kPe64,       // a PE32+ (64-bit) image
  kTruncated,  // a header or table lies outside the file, or no section holds it
};

struct PeExports {
  PeStatus status = PeStatus::kNotPe;
  std::string problem;             // when not kOk: one line
  std::vector<std::string> names;  // in the table's order
};

PeExports ReadPeExports(const std::string& bytes);

}  // namespace mirelprobe
