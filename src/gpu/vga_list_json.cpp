#include "gpu/vga_list_json.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include <rapidjson/reader.h>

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

namespace {

// A string's bytes before its first NUL: an escaped U+0000 cuts the keyword there.
std::size_t BytesBeforeNul(const char* text, std::size_t length) {
  std::size_t n = 0;
  while (n < length && text[n] != '\0') ++n;
  return n;
}

// Takes the parser's events and makes each element of the root array one entry
// as soon as it is parsed, without a document in between. It accepts every
// event, so a text fails exactly where the parser's grammar says.
class ElementHandler {
 public:
  ElementHandler(KeywordList& out, std::vector<KeywordElement>* elements) : out_(out), elements_(elements) {}

  rapidjson::Type RootType() const { return root_type_; }

  bool Null() { return Begin(rapidjson::kNullType); }
  bool Bool(bool value) { return Begin(value ? rapidjson::kTrueType : rapidjson::kFalseType); }
  bool Int(int) { return Begin(rapidjson::kNumberType); }
  bool Uint(unsigned) { return Begin(rapidjson::kNumberType); }
  bool Int64(std::int64_t) { return Begin(rapidjson::kNumberType); }
  bool Uint64(std::uint64_t) { return Begin(rapidjson::kNumberType); }
  bool Double(double) { return Begin(rapidjson::kNumberType); }
  bool RawNumber(const char*, rapidjson::SizeType, bool) { return Begin(rapidjson::kNumberType); }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    if (!InRootArray()) return Begin(rapidjson::kStringType);
    const std::size_t kept = BytesBeforeNul(text, length);
    out_.push_back_utf8(text, kept);
    if (elements_) elements_->push_back({rapidjson::kStringType, std::string(text, kept), kept != length});
    return true;
  }
  bool Key(const char*, rapidjson::SizeType, bool) { return true; }
  bool StartObject() {
    Begin(rapidjson::kObjectType);
    ++depth_;
    return true;
  }
  bool EndObject(rapidjson::SizeType) {
    --depth_;
    return true;
  }
  bool StartArray() {
    Begin(rapidjson::kArrayType);
    ++depth_;
    return true;
  }
  bool EndArray(rapidjson::SizeType) {
    --depth_;
    return true;
  }

 private:
  bool InRootArray() const { return depth_ == 1 && root_type_ == rapidjson::kArrayType; }

  // A value other than a string of the root array begins: the root's type is
  // noted, and an element of the root array becomes an empty entry.
  bool Begin(rapidjson::Type type) {
    if (depth_ == 0) {
      root_type_ = type;
    } else if (InRootArray()) {
      out_.push_back(std::u16string_view());
      if (elements_) elements_->push_back({type, std::string(), false});
    }
    return true;
  }

  KeywordList& out_;
  std::vector<KeywordElement>* elements_;
  std::size_t depth_ = 0;
  rapidjson::Type root_type_ = rapidjson::kNullType;
};

}  // namespace

VgaListUpdate BuildKeywordList(const char* json, KeywordList& out, KeywordTextDetails* details) {
  if (!json) return VgaListUpdate::kNullText;
  KeywordList fresh;
  std::vector<KeywordElement> elements;
  ElementHandler handler(fresh, details ? &elements : nullptr);
  JsonHeapAllocator stack_allocator;
  rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, JsonHeapAllocator> reader(&stack_allocator);
  rapidjson::StringStream text(json);
  reader.Parse<kUpdateParseFlags>(text, handler);

  VgaListUpdate outcome = VgaListUpdate::kReplaced;
  if (reader.HasParseError()) {
    outcome = VgaListUpdate::kParseError;
  } else if (handler.RootType() != rapidjson::kArrayType) {
    outcome = VgaListUpdate::kNotArray;
  } else if (fresh.empty()) {
    outcome = VgaListUpdate::kEmptyArray;
  }
  if (details) {
    details->error = reader.GetParseErrorCode();
    details->error_offset = reader.GetErrorOffset();
    details->root_type = handler.RootType();
    details->elements.clear();
    if (outcome == VgaListUpdate::kReplaced) details->elements.swap(elements);
  }
  if (outcome == VgaListUpdate::kReplaced) out.swap(fresh);
  return outcome;
}

}  // namespace mirel
