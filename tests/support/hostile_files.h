#pragma once
// Files made to tie mirelprobe up, each with the status it must end with. The
// native tests replay them for the status; the fuzz stage writes them out and
// runs the readers' fuzzers over them, whose time and memory limits bound each.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "exit_status.h"
#include "reader_limits.h"

namespace mirel_test {

enum class HostileKind { kSnapshot, kKeywords, kExpect };

struct HostileFile {
  const char* name;  // also the file's name, with ".json"
  HostileKind kind;
  std::function<std::string()> bytes;
  int status;
  const char* says;  // in the one line on standard error; "" when the run succeeds
};

// The machine the keyword and expect files are tried against.
inline const char* HostileBaseSnapshot() {
  return R"({"format": "mirelprobe-snapshot", "version": 1, "adapters": [)"
         R"({"index": 0, "description": "Intel(R) HD Graphics 4000", "vendorId": "0x8086", "deviceId": "0x0166"}]})";
}

inline std::string ReportOfAdapters(std::size_t adapters, std::size_t emptyKeywords) {
  std::string s = R"({"tool": "mirelprobe", "reportVersion": 3, "mode": "replay", "adapters": [)";
  for (std::size_t i = 0; i < adapters; ++i) {
    s += (i ? ",\n" : "\n") + std::string(R"({"index": )") + std::to_string(i) + R"(, "description": "Adapter )" +
         std::to_string(i) + R"(", "vendorId": "0x10DE", "deviceId": "0x1F91"})";
  }
  s += R"(], "keywords": {"source": "file", "entries": [)";
  for (std::size_t i = 0; i < emptyKeywords; ++i) s += i ? ", \"\"" : "\"\"";
  return s + "]}}\n";
}

// A snapshot of the most adapters, every text as long as read and every
// character one that grows when written again, padded up to its byte limit.
inline std::string SnapshotNearTheLimit() {
  std::string escapes;
  for (std::size_t i = 0; i < mirelprobe::kMostContextBytes; ++i) escapes += "\\u001b";
  std::string s = R"({"format": "mirelprobe-snapshot", "version": 1, "capturedAt": ")" + escapes +
                  R"(", "toolVersion": ")" + escapes + R"(", "dllFileVersion": ")" + escapes +
                  R"(", "factoryInterface": ")" + escapes + R"(", "adapters": [)";
  for (std::size_t i = 0; i < mirelprobe::kMostAdapters; ++i) {
    // Lone surrogates: written again as UTF-16 units beside the text. The first
    // name is all U+FFFD instead, which a keyword of bad bytes finds at once.
    std::string units;
    for (std::size_t u = 0; u < 128; ++u) units += (u ? "," : "") + std::to_string(i == 0 ? 0xFFFD : 0xD800 + u);
    s += (i ? ",\n" : "\n") + std::string(R"({"index": )") + std::to_string(i) +
         R"(, "description": "x", "descriptionUnits": [)" + units +
         R"(], "vendorId": "0x1414", "deviceId": "0x008C", "dedicatedVideoMemory": 4294967295,)"
         R"( "luid": {"highPart": -1, "lowPart": 4294967295}, "driverVersion": "65535.65535.65535.65535"})";
  }
  s += "]}";
  return s + std::string(mirelprobe::kMaxSnapshotBytes - 1 - s.size(), ' ') + "\n";
}

// As many keywords as read and as many bytes, each byte one that is written back
// as three (U+FFFD): with SnapshotNearTheLimit, the largest report the tool
// writes. The first name holds the first keyword, so that the search ends there
// as it does in the DLL.
inline std::string LargestKeywordFile() {
  const std::size_t entries = mirelprobe::kMostKeywordValues - 1;
  const std::size_t each = mirelprobe::kMaxKeywordBytes / entries - 3;
  std::string s = "[";
  s.reserve(mirelprobe::kMaxKeywordBytes);
  for (std::size_t i = 0; i < entries; ++i) s += (i ? ",\"" : "\"") + std::string(each, '\xff') + "\"";
  return s + "]";
}

inline std::string DistinctKeywords(std::size_t count) {
  std::string s = "[";
  for (std::size_t i = 0; i < count; ++i) s += (i ? ",\"k" : "\"k") + std::to_string(i) + "\"";
  return s + "]";
}

inline std::string Zeros(std::size_t count) {
  std::string s = "[0";
  s.reserve(2 * count + 1);
  for (std::size_t i = 1; i < count; ++i) s += ",0";
  return s + "]";
}

inline const std::vector<HostileFile>& HostileFiles() {
  using namespace mirelprobe;
  static const std::vector<HostileFile> files = {
      {"report-of-2000-adapters", HostileKind::kSnapshot, [] { return ReportOfAdapters(2000, 10000); }, kExitSnapshot,
       "2000 adapters and failed descriptions, more than the 64 the DLL asks DXGI for"},
      {"snapshot-near-its-limit", HostileKind::kSnapshot, SnapshotNearTheLimit, kExitOk, ""},
      {"report-nested-past-the-depth", HostileKind::kSnapshot,
       [] { return std::string(kMaxSnapshotBytes, '['); }, kExitSnapshot, "nested deeper than 32 arrays and objects"},
      {"220000-distinct-keywords", HostileKind::kKeywords, [] { return DistinctKeywords(220000); }, kExitOk, ""},
      {"eight-million-zeros", HostileKind::kKeywords, [] { return Zeros(8000000); }, kExitKeywordFile,
       "more than 262144 values (at line 1, column 524288)"},
      {"keywords-nested-past-the-depth", HostileKind::kKeywords,
       [] { return std::string(kMaxKeywordBytes, '['); }, kExitKeywordFile, "nested deeper than 32 arrays and objects"},
      {"expect-of-nested-brackets", HostileKind::kExpect, [] { return std::string(kMaxExpectBytes - 1, '['); },
       kExitExpectFile, "nested deeper than 32 arrays and objects"},
  };
  return files;
}

// The command line that replays one: path is the hostile file, base the base snapshot.
inline std::vector<std::string> HostileArgs(const HostileFile& f, const std::string& path, const std::string& base) {
  switch (f.kind) {
    case HostileKind::kSnapshot: return {"--replay", path};
    case HostileKind::kKeywords: return {"--replay", base, "--keywords", path};
    case HostileKind::kExpect: return {"--replay", base, "--expect", path};
  }
  return {};
}

}  // namespace mirel_test
