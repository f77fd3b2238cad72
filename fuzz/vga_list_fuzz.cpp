// Any text through an update: no crash, no leak, and afterwards the list is
// either the old one or exactly one entry per element of a root array; the
// details the tool explains a text with say the same as the library's document.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <rapidjson/document.h>

#include "diagnostics/text_convert.h"
#include "gpu/unsupported_vga_list.h"
#include "gpu/vga_list_json.h"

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

  mirel::KeywordList built;
  mirel::KeywordTextDetails details;
  const mirel::VgaListUpdate outcome = mirel::BuildKeywordList(text.c_str(), built, &details);

  // The expected entries from the library's stock document.
  rapidjson::Document reference;
  reference.Parse<rapidjson::kParseIterativeFlag>(text.c_str());
  Require((outcome == mirel::VgaListUpdate::kParseError) == reference.HasParseError(), "parse verdicts differ");
  if (reference.HasParseError()) {
    Require(details.error == reference.GetParseError(), "parse errors differ");
    Require(details.error_offset == reference.GetErrorOffset(), "error offsets differ");
  } else {
    Require(details.root_type == reference.GetType(), "root types differ");
  }
  if (reference.HasParseError() || !reference.IsArray() || reference.Empty()) {
    Require(after == old, "list changed by a text that is not a non-empty array");
    Require(details.elements.empty(), "elements of a text that replaces nothing");
    return 0;
  }
  Require(after == built, "the update and the rule disagree");
  Require(after.size() == reference.Size(), "not one entry per element");
  Require(details.elements.size() == reference.Size(), "not one detail per element");
  for (rapidjson::SizeType i = 0; i < reference.Size(); ++i) {
    const rapidjson::Value& element = reference[i];
    std::string bytes = element.IsString() ? std::string(element.GetString()) : std::string();
    Require(after[i] == mirel::ConvertUtf8ToWide(bytes.data(), bytes.size()), "entry differs from its element");
    Require(details.elements[i].type == element.GetType(), "element type differs");
    Require(details.elements[i].kept == bytes, "kept bytes differ");
    Require(details.elements[i].cut == (element.IsString() && bytes.size() != element.GetStringLength()),
            "NUL cut differs");
  }
  return 0;
}
