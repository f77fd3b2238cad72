#include "gpu/vga_list_json.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "diagnostics/text_convert.h"

namespace mirel {

void* JsonHeapAllocator::Malloc(std::size_t size) { return size ? ::operator new(size) : nullptr; }

void* JsonHeapAllocator::Realloc(void* original, std::size_t original_size, std::size_t new_size) {
  if (new_size == 0) {
    Free(original);
    return nullptr;
  }
  void* grown = ::operator new(new_size);
  if (original) {
    std::memcpy(grown, original, std::min(original_size, new_size));
    Free(original);
  }
  return grown;
}

void JsonHeapAllocator::Free(void* block) noexcept { ::operator delete(block); }

void ParseUpdateText(char* text, JsonDocument& document) { document.ParseInsitu<kUpdateParseFlags>(text); }

namespace {

// Converts each entry as it is extracted, straight into the list's one block of
// units: the block grows by the entry's bytes (never more units than bytes), the
// entry is converted into that room and the block cut to what it took. With the
// room reserved before the walk no keyword allocates.
class ConvertingSink {
 public:
  explicit ConvertingSink(KeywordList& out) : out_(out) {}
  void clear() { out_.clear(); }
  void reserve(std::size_t) {}  // done once for words and units before the walk
  void push_back(std::string_view bytes) {
    std::u16string& units = out_.units();
    const std::size_t start = units.size();
    units.resize(start + bytes.size());
    units.resize(start + ConvertUtf8ToWide(bytes.data(), bytes.size(), &units[0] + start));
    out_.EndKeyword();
  }

 private:
  KeywordList& out_;
};

}  // namespace

VgaListUpdate BuildKeywordList(const char* json, KeywordList& out) {
  if (!json) return VgaListUpdate::kNullText;
  std::string text(json);
  KeywordList converted;
  {
    JsonDocument document;
    ParseUpdateText(text.data(), document);
    if (document.HasParseError()) return VgaListUpdate::kParseError;
    if (!document.IsArray()) return VgaListUpdate::kNotArray;
    // A string's decoded bytes bound its UTF-16 units, so one reservation holds them all.
    std::size_t units = 0;
    for (const JsonValue& element : document.GetArray()) {
      if (element.IsString()) units += element.GetStringLength();
    }
    converted.reserve(document.Size(), units);
    ConvertingSink sink(converted);
    ReadJsonStringArray(document, sink);
  }
  if (converted.empty()) return VgaListUpdate::kEmptyArray;
  out.swap(converted);
  return VgaListUpdate::kReplaced;
}

}  // namespace mirel
