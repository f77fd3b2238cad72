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

bool MayHoldEscapedNul(std::string_view text) {
  // Backslashes are looked for eight bytes at a time; keyword lists rarely have any.
  const char* const p = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    if (n - i >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p + i, sizeof word);
      const std::uint64_t x = word ^ 0x5C5C5C5C5C5C5C5Cu;  // a zero byte where a backslash was
      if (((x - 0x0101010101010101u) & ~x & 0x8080808080808080u) == 0) {
        i += 8;
        continue;
      }
    }
    if (p[i] == '\\' && text.compare(i, 6, "\\u0000") == 0) return true;
    ++i;
  }
  return false;
}

namespace {

// Converts each entry as it is extracted, straight into the list's one block of
// units: room for the bound on all units is made once, each entry is converted
// into it after the one before (never more units than bytes), and what is left
// over is given back at the end. No keyword allocates.
class ConvertingSink {
 public:
  ConvertingSink(KeywordList& out, std::size_t units) : out_(out), units_(units) {}
  void clear() {
    out_.clear();
    room_ = out_.Room(units_);
    used_ = 0;
  }
  void reserve(std::size_t) {}  // done once for words and units before the walk
  void push_back(std::string_view bytes) {
    used_ += ConvertUtf8ToWide(bytes.data(), bytes.size(), room_ + used_);
    out_.EndKeywordAt(used_);
  }
  void Finish() { out_.EndFill(used_); }

 private:
  KeywordList& out_;
  std::size_t units_;
  char16_t* room_ = nullptr;
  std::size_t used_ = 0;
};

}  // namespace

VgaListUpdate BuildKeywordList(const char* json, KeywordList& out) {
  if (!json) return VgaListUpdate::kNullText;
  std::string text(json);
  const bool may_hold_nul = MayHoldEscapedNul(text);
  KeywordList converted;
  {
    // The parse stack holds every element of the array until its end; sized by
    // the text from the start it does not grow (and copy) a dozen times.
    JsonDocument document(nullptr, std::max<std::size_t>(text.size(), 1024));
    ParseUpdateText(text.data(), document);
    if (document.HasParseError()) return VgaListUpdate::kParseError;
    if (!document.IsArray()) return VgaListUpdate::kNotArray;
    // A string's decoded bytes bound its UTF-16 units, so one reservation holds them all.
    std::size_t units = 0;
    for (const JsonValue& element : document.GetArray()) {
      if (element.IsString()) units += element.GetStringLength();
    }
    converted.reserve(document.Size(), 0);
    ConvertingSink sink(converted, units);
    ReadJsonStringArray(document, sink, may_hold_nul);
    sink.Finish();
  }
  if (converted.empty()) return VgaListUpdate::kEmptyArray;
  out.swap(converted);
  return VgaListUpdate::kReplaced;
}

}  // namespace mirel
