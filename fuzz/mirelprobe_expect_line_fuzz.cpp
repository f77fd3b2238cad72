// One line of an expect file read both ways: whatever line the quick scan
// accepts, the document reading must accept too and give the same entry. And an
// entry written again: the expect file's writer gives rapidjson's bytes, and the
// scan takes its line unless a string in it needed an escape.
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "expect_file.h"
#include "json_lines.h"

namespace {

using namespace mirelprobe;

// The line as rapidjson's Writer gives it: the bytes the tool always wrote.
void WriteVerdictLine(rapidjson::Writer<rapidjson::StringBuffer>& w, const std::string& name, const Verdict& v,
                      const Why& why) {
  w.StartObject();
  w.Key("snapshot");
  WriteCleanText(w, name);
  WriteVerdictMembers(w, v);
  WriteWhy(w, why);
  w.EndObject();
}

bool SameEntry(const ExpectedVerdict& a, const ExpectedVerdict& b) {
  const Verdict& v = a.verdict;
  const Verdict& w = b.verdict;
  return v.discrete == w.discrete && v.unsupported == w.unsupported && v.nameWritten == w.nameWritten &&
         v.name == w.name && a.why.known == b.why.known && a.why.rule == b.why.rule && a.why.keyword == b.why.keyword &&
         a.why.place == b.why.place && a.why.hasAdapter == b.why.hasAdapter && a.why.adapter == b.why.adapter &&
         a.why.adapterName == b.why.adapterName && a.why.insideWord == b.why.insideWord;
}

// Whether the document reading takes the line as a verdict; the scan may take it only then, and as that.
bool BothWays(const std::string& line, std::string& name, ExpectedVerdict& entry) {
  JsonDocument doc;
  std::string error;
  const bool read = ParseDocument(doc, line, "", error) && doc.IsObject() && !doc.HasMember("end") &&
                    ReadVerdictEntry(doc, "", name, entry, error);
  VerdictFields quick;
  if (ScanVerdictLine(line, quick) && (!read || name != quick.snapshot || !SameEntry(EntryOf(quick), entry))) {
    __builtin_trap();
  }
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string name;
  ExpectedVerdict entry;
  if (!BothWays(std::string(reinterpret_cast<const char*>(data), size), name, entry)) return 0;
  rapidjson::StringBuffer b;
  rapidjson::Writer<rapidjson::StringBuffer> w(b);
  WriteVerdictLine(w, name, entry.verdict, entry.why);
  std::string lean;
  AppendVerdictLine(lean, name, VerdictPart(entry.verdict, entry.why));
  if (lean != std::string(b.GetString(), b.GetSize())) __builtin_trap();
  VerdictFields quick;
  if (lean.find('\\') == std::string::npos && !ScanVerdictLine(lean, quick)) __builtin_trap();
  std::string again;
  ExpectedVerdict reread;
  if (!BothWays(lean, again, reread)) __builtin_trap();
  return 0;
}
