// Any text through an update: no crash, no leak, and afterwards the list is
// either the old one or exactly one entry per element of a root array.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <rapidjson/document.h>

#include "diagnostics/text_convert.h"
#include "gpu/unsupported_vga_list.h"

namespace {

void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "vga_list fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A host's const char*: the bytes up to the first NUL.
  const std::string text(reinterpret_cast<const char*>(data), size);

  mirel::UnsupportedVgaList list;
  list.Update(R"(["old"])");
  const mirel::KeywordList old = list.Snapshot();
  list.Update(text.c_str());
  const mirel::KeywordList after = list.Snapshot();

  // The expected entries from the library's stock document.
  rapidjson::Document reference;
  reference.Parse<rapidjson::kParseIterativeFlag>(text.c_str());
  if (reference.HasParseError() || !reference.IsArray() || reference.Empty()) {
    Require(after == old, "list changed by a text that is not a non-empty array");
    return 0;
  }
  Require(after.size() == reference.Size(), "not one entry per element");
  for (rapidjson::SizeType i = 0; i < reference.Size(); ++i) {
    const rapidjson::Value& element = reference[i];
    std::string bytes = element.IsString() ? std::string(element.GetString()) : std::string();
    Require(after[i] == mirel::ConvertUtf8ToWide(bytes.data(), bytes.size()), "entry differs from its element");
  }
  return 0;
}
