#include "gpu/vga_list_json.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include <rapidjson/reader.h>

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

// Takes the parser's events straight into the list's block: each element of the
// root array becomes one entry as soon as it is parsed (a string converted, any
// other value empty), without a document in between. The grammar is the
// parser's alone; the handler accepts every event, so a text fails exactly
// where a document's parse would.
class KeywordHandler {
 public:
  using Ch = char;

  KeywordHandler(KeywordList& out, char16_t* room) : out_(out), room_(room) {}

  bool RootIsArray() const { return root_is_array_; }
  std::size_t Used() const { return used_; }

  bool Null() { return Scalar(); }
  bool Bool(bool) { return Scalar(); }
  bool Int(int) { return Scalar(); }
  bool Uint(unsigned) { return Scalar(); }
  bool Int64(std::int64_t) { return Scalar(); }
  bool Uint64(std::uint64_t) { return Scalar(); }
  bool Double(double) { return Scalar(); }
  bool RawNumber(const Ch*, rapidjson::SizeType, bool) { return Scalar(); }
  bool String(const Ch* text, rapidjson::SizeType length, bool) {
    if (InRootArray()) {
      used_ += Convert(reinterpret_cast<const unsigned char*>(text), length, room_ + used_);
      out_.EndKeywordAt(used_);
    }
    return true;
  }
  bool Key(const Ch*, rapidjson::SizeType, bool) { return true; }
  bool StartObject() { return Open(); }
  bool EndObject(rapidjson::SizeType) { return Close(); }
  bool StartArray() {
    if (depth_ == 0) root_is_array_ = true;
    return Open();
  }
  bool EndArray(rapidjson::SizeType) { return Close(); }

 private:
  // A string's bytes up to its first NUL (only an escaped U+0000 puts one
  // there) as UTF-16 at `put`. ASCII, the bulk of keywords, is checked for a
  // NUL and widened in the same pass, four bytes at a time; from the first
  // other byte on the general conversion takes over.
  static std::size_t Convert(const unsigned char* in, std::size_t length, char16_t* put) {
    std::size_t i = 0;
    for (; length - i >= 4; i += 4) {
      std::uint32_t word;
      std::memcpy(&word, in + i, sizeof word);
      if (((word | (word - 0x01010101u)) & 0x80808080u) != 0) break;  // a byte of 0x80 and up, or a zero one
      const std::uint32_t low = (word & 0xFFu) | ((word & 0xFF00u) << 8);
      const std::uint32_t high = ((word >> 16) & 0xFFu) | ((word >> 8) & 0xFF0000u);
      std::memcpy(put + i, &low, sizeof low);
      std::memcpy(put + i + 2, &high, sizeof high);
    }
    for (; i < length && static_cast<unsigned char>(in[i] - 1) < 0x7F; ++i) put[i] = in[i];
    if (i == length) return i;
    const char* const rest = reinterpret_cast<const char*>(in + i);
    return i + ConvertUtf8ToWide(rest, LengthToNul(rest, length - i), put + i);
  }

  bool InRootArray() const { return depth_ == 1 && root_is_array_; }
  bool Scalar() {
    if (InRootArray()) out_.EndKeywordAt(used_);
    return true;
  }
  bool Open() {
    Scalar();
    ++depth_;
    return true;
  }
  bool Close() {
    --depth_;
    return true;
  }

  KeywordList& out_;
  char16_t* const room_;
  std::size_t depth_ = 0;
  std::size_t used_ = 0;
  bool root_is_array_ = false;
};

}  // namespace

VgaListUpdate BuildKeywordList(const char* json, KeywordList& out) {
  if (!json) return VgaListUpdate::kNullText;
  std::string text(json);
  KeywordList converted;
  // A string decodes to no more bytes than it takes in the text, and a byte to
  // no more than one unit: a block as long as the text holds every entry.
  KeywordHandler handler(converted, converted.Room(text.size()));
  {
    JsonHeapAllocator stack_allocator;
    rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, JsonHeapAllocator> reader(&stack_allocator);
    rapidjson::InsituStringStream stream(text.data());
    reader.Parse<kUpdateParseFlags | rapidjson::kParseInsituFlag>(stream, handler);
    if (reader.HasParseError()) return VgaListUpdate::kParseError;
  }
  if (!handler.RootIsArray()) return VgaListUpdate::kNotArray;
  if (converted.empty()) return VgaListUpdate::kEmptyArray;
  converted.EndFill(handler.Used());
  out.swap(converted);
  return VgaListUpdate::kReplaced;
}

}  // namespace mirel
