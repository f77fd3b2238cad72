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

// Converts each entry as it is extracted, so the byte strings need no list of
// their own: one allocation per keyword and no large temporary.
class ConvertingSink {
 public:
  explicit ConvertingSink(KeywordList& out) : out_(out) {}
  void clear() { out_.clear(); }
  void reserve(std::size_t n) { out_.reserve(n); }
  void push_back(std::string_view bytes) { out_.push_back(ConvertUtf8ToWide(bytes.data(), bytes.size())); }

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
    ConvertingSink sink(converted);
    ReadJsonStringArray(document, sink);
  }
  if (converted.empty()) return VgaListUpdate::kEmptyArray;
  out.swap(converted);
  return VgaListUpdate::kReplaced;
}

}  // namespace mirel
