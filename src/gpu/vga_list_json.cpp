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

// A string that is one plain run from quote to quote, read where it lies in the
// text: the copy step below leaves the parser's copy of it empty and notes it
// here, and the handler, called next for that same string, takes it from here.
struct WholeString {
  const char* text = nullptr;
  std::size_t length = 0;
};

// The host's text, read where it lies and never written: the parser copies a
// string to its own stack, a plain run at a time (the copy step below), unless
// the string is one run. Knowing where the text ends lets that step read whole
// words without passing it. The parser works on copies of the stream, so the
// note of a whole string is kept outside it.
struct KeywordTextStream {
  using Ch = char;

  KeywordTextStream(const char* text, const char* end, WholeString* whole)
      : src(text), head(text), end(end), whole(whole) {}

  Ch Peek() const { return *src; }
  Ch Take() { return *src++; }
  std::size_t Tell() const { return static_cast<std::size_t>(src - head); }
  // Writing is for in-place parsing, which this stream is not made for.
  Ch* PutBegin() {
    RAPIDJSON_ASSERT(false);
    return nullptr;
  }
  void Put(Ch) { RAPIDJSON_ASSERT(false); }
  void Flush() { RAPIDJSON_ASSERT(false); }
  std::size_t PutEnd(Ch*) {
    RAPIDJSON_ASSERT(false);
    return 0;
  }

  const char* src;
  const char* head;
  const char* end;
  WholeString* whole;
};

}  // namespace
}  // namespace mirel

namespace rapidjson {

template <>
struct StreamTraits<mirel::KeywordTextStream> {
  enum { copyOptimization = 1 };
};

using KeywordReader = GenericReader<UTF8<>, UTF8<>, mirel::JsonHeapAllocator>;

// The parser's own loop copies a string one byte at a time, with three tests
// per byte; runs of plain bytes, most of a keyword, go to its stack in one copy,
// and a string that is a single run is not copied at all. What ends a run (a
// quote, an escape, a control character) is left to the loop.
template <>
template <>
void KeywordReader::ScanCopyUnescapedString(mirel::KeywordTextStream& is, KeywordReader::StackStream<char>& os) {
  const std::size_t run = mirel::PlainStringBytes(is.src, is.end);
  // At the end of the text the byte there is its terminator.
  if (is.src[run] == '"' && os.Length() == 0) {
    *is.whole = mirel::WholeString{is.src, run};
    is.src += run;
    return;
  }
  if (run == 0) return;
  std::memcpy(os.Push(static_cast<SizeType>(run)), is.src, run);
  is.src += run;
}

}  // namespace rapidjson

namespace mirel {
namespace {

// Takes the parser's events straight into the list's block: each element of the
// root array becomes one entry as soon as it is parsed (a string converted, any
// other value empty), without a document in between. The grammar is the
// parser's alone; the handler accepts every event, so a text fails exactly
// where a document's parse would.
class KeywordHandler {
 public:
  using Ch = char;

  // `out` is empty; `room` units are made at once, which holds the whole text
  // when it is well formed.
  KeywordHandler(KeywordList& out, std::size_t room, WholeString& whole)
      : out_(out), whole_(whole), base_(out.Room(room)), room_(room) {}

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
  bool String(const Ch* copy, rapidjson::SizeType copy_length, bool) {
    const Ch* text = copy;
    std::size_t length = copy_length;
    // Only an escape can put a NUL into a string, and a whole one has none.
    bool may_hold_nul = true;
    if (whole_.text) {
      text = whole_.text;
      length = whole_.length;
      whole_.text = nullptr;
      may_hold_nul = false;
    }
    if (InRootArray()) {
      // No string takes more units than bytes; only malformed text (a stray
      // trail byte is a character of its own) can outgrow the room.
      if (length > room_ - used_) {
        base_ = out_.GrowRoom(used_, length);
        room_ = out_.units().size();
      }
      used_ += Convert(reinterpret_cast<const unsigned char*>(text), length, may_hold_nul, base_ + used_);
      out_.EndKeywordAt(used_);
    }
    return true;
  }
  bool Key(const Ch*, rapidjson::SizeType, bool) {
    whole_.text = nullptr;
    return true;
  }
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
  static std::size_t Convert(const unsigned char* in, std::size_t length, bool may_hold_nul, char16_t* put) {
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
    return i + ConvertUtf8ToWide(rest, may_hold_nul ? LengthToNul(rest, length - i) : length - i, put + i);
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
  WholeString& whole_;
  char16_t* base_;     // the list's first unit
  std::size_t room_;   // units made from there
  std::size_t depth_ = 0;
  std::size_t used_ = 0;
  bool root_is_array_ = false;
};

}  // namespace

VgaListUpdate BuildKeywordList(const char* json, KeywordList& out) {
  if (!json) return VgaListUpdate::kNullText;
  // One pass for the length and the room: strlen is a slow byte loop in Wine's C run-time.
  const Utf8Measure measure = MeasureUtf8(json);
  KeywordList converted;
  WholeString whole;
  KeywordHandler handler(converted, measure.units, whole);
  {
    JsonHeapAllocator stack_allocator;
    rapidjson::KeywordReader reader(&stack_allocator);
    KeywordTextStream stream(json, json + measure.bytes, &whole);
    reader.Parse<kUpdateParseFlags>(stream, handler);
    if (reader.HasParseError()) return VgaListUpdate::kParseError;
  }
  if (!handler.RootIsArray()) return VgaListUpdate::kNotArray;
  if (converted.empty()) return VgaListUpdate::kEmptyArray;
  converted.EndFill(handler.Used());
  out.swap(converted);
  return VgaListUpdate::kReplaced;
}

}  // namespace mirel
