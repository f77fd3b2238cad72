#pragma once
// The keyword update's rule: what a host's JSON text makes of the list. The DLL
// and tools/mirelprobe both call BuildKeywordList, so they cannot disagree.
#include <cstddef>
#include <string>
#include <vector>

#include <rapidjson/reader.h>

#include "gpu/keyword_list.h"

namespace mirel {

// What an update made of its text. UnsupportedVgaList::Update answers with it too.
enum class VgaListUpdate {
  kNullText,
  kParseError,
  kNotArray,
  kEmptyArray,
  kReplaced,
  kOutOfMemory,
};

// The parser's stack (and the tool's documents) take their memory from here.
// Going through operator new makes an exhausted heap throw std::bad_alloc; the
// library's own malloc allocator returns null, which the parser then writes through.
class JsonHeapAllocator {
 public:
  static const bool kNeedFree = true;
  void* Malloc(std::size_t size);
  void* Realloc(void* original, std::size_t original_size, std::size_t new_size);
  static void Free(void* block) noexcept;
};

// The default grammar, parsed with an explicit stack instead of recursion so
// that deep nesting cannot run the thread out of stack.
constexpr unsigned kUpdateParseFlags = rapidjson::kParseDefaultFlags | rapidjson::kParseIterativeFlag;

// One element of the root array as the update takes it.
struct KeywordElement {
  rapidjson::Type type = rapidjson::kNullType;
  std::string kept;  // a string's bytes before its first NUL; empty for any other value
  bool cut = false;  // the string held a NUL (only the escape \u0000 puts one there)
};

// What the rule saw in a text, for a tool that explains it.
struct KeywordTextDetails {
  rapidjson::ParseErrorCode error = rapidjson::kParseErrorNone;  // on kParseError: what
  std::size_t error_offset = 0;                                   // and where, in bytes
  rapidjson::Type root_type = rapidjson::kNullType;               // once the root value began
  std::vector<KeywordElement> elements;                           // on kReplaced, one per element
};

// Everything an update does short of touching a list. `json` is a terminated
// UTF-8 text, read and never written. When it is a JSON array of at least one
// element, `out` becomes one entry per element, in order: a string's bytes
// before its first NUL, converted to UTF-16; an empty entry for any other
// value. Otherwise `out` is left as it was. `details`, when given, is filled
// too. May throw std::bad_alloc, and then leaves `out` as it was.
VgaListUpdate BuildKeywordList(const char* json, KeywordList& out, KeywordTextDetails* details = nullptr);

}  // namespace mirel
