#pragma once
// What marks a snapshot, and the plain form of its driver versions: shared by
// the document reader and the one-pass reader of plain snapshots.
#include <cstddef>

namespace mirelprobe {

constexpr const char* kSnapshotFormat = "mirelprobe-snapshot";
constexpr int kSnapshotVersion = 1;

// "31.0.101.4502" read without sscanf, which a fleet's replay would call a
// million times: four runs of one to five digits between dots and nothing else.
inline bool PlainVersion(const char* s, std::size_t n, unsigned parts[4]) {
  std::size_t at = 0;
  for (int i = 0; i < 4; ++i) {
    if (i > 0 && (at == n || s[at++] != '.')) return false;
    const std::size_t start = at;
    unsigned value = 0;
    while (at < n && at - start < 5 && s[at] >= '0' && s[at] <= '9') value = value * 10 + static_cast<unsigned>(s[at++] - '0');
    if (at == start || (at < n && s[at] >= '0' && s[at] <= '9')) return false;
    parts[i] = value;
  }
  return at == n;
}

}  // namespace mirelprobe
