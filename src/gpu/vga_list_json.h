#pragma once
// JSON side of a keyword list update: parsing the host's text and pulling the
// root array's elements out as byte strings.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include <rapidjson/document.h>

#include "gpu/unsupported_vga_list.h"

namespace mirel {

// RapidJSON's pool allocator and the parser's stack take their memory from here.
// Going through operator new makes an exhausted heap throw std::bad_alloc; the
// library's own malloc allocator returns null, which the parser then writes through.
class JsonHeapAllocator {
 public:
  static const bool kNeedFree = true;
  void* Malloc(std::size_t size);
  void* Realloc(void* original, std::size_t original_size, std::size_t new_size);
  static void Free(void* block) noexcept;
};

using JsonDocument =
    rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<JsonHeapAllocator>, JsonHeapAllocator>;
using JsonValue = JsonDocument::ValueType;

// The default grammar, parsed with an explicit stack instead of recursion so
// that deep nesting cannot run the thread out of stack.
constexpr unsigned kUpdateParseFlags = rapidjson::kParseDefaultFlags | rapidjson::kParseIterativeFlag;

// Parses an update's private, NUL-terminated copy of the text in place (same
// grammar; strings are decoded into `text` instead of being copied out).
void ParseUpdateText(char* text, JsonDocument& document);

// The bytes before the first NUL of the `length` at `text` (all of them when
// none is NUL), four at a time: strlen is a call per string, and a slow one
// under Wine's C run-time.
inline std::size_t LengthToNul(const char* text, std::size_t length) {
  std::size_t i = 0;
  for (; length - i >= 4; i += 4) {
    std::uint32_t word;
    std::memcpy(&word, text + i, sizeof word);
    if (((word - 0x01010101u) & ~word & 0x80808080u) != 0) break;  // a zero byte in this word
  }
  while (i < length && text[i] != '\0') ++i;
  return i;
}

// An array clears `out` and appends one entry per element: a string's bytes up
// to its first NUL, an empty entry for anything else. Any other value leaves
// `out` alone. The entries refer to the strings' storage (the parsed text).
// Out: clear(), reserve(n), push_back(std::string_view).
// A caller that knows no string holds a NUL (see MayHoldEscapedNul) spares the search.
template <class Out>
void ReadJsonStringArray(const JsonValue& value, Out& out, bool strings_may_hold_nul = true) {
  if (!value.IsArray()) return;
  out.clear();
  out.reserve(value.Size());
  for (const JsonValue& element : value.GetArray()) {
    if (!element.IsString()) {
      out.push_back(std::string_view());
      continue;
    }
    // Up to the first NUL, which cuts a string holding an escaped U+0000.
    const char* text = element.GetString();
    const std::size_t length = element.GetStringLength();
    out.push_back(std::string_view(text, strings_may_hold_nul ? LengthToNul(text, length) : length));
  }
}

// Whether a string parsed from `text` can hold a NUL: only the escape \u0000
// puts one there (a raw NUL ends the text), so without that sequence none can.
bool MayHoldEscapedNul(std::string_view text);

// Everything an update does short of touching a list: on kReplaced `out` holds
// the new entries, otherwise it is left as it was. May throw std::bad_alloc.
VgaListUpdate BuildKeywordList(const char* json, KeywordList& out);

}  // namespace mirel
