#include "diagnostics/text_convert.h"

#include <atomic>
#include <cstring>

#include "diagnostics/text_convert_detail.h"

// Block loops use SSE2 on x86 where the processor has it. The 32-bit build does
// not enable it globally, so only the small block functions marked here are
// compiled for it, and the loops that call them ask first.
#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#define MIREL_TEXT_SSE2 1
#if defined(__SSE2__)
#define MIREL_SSE2_TARGET
#else
#define MIREL_SSE2_TARGET __attribute__((target("sse2")))
#endif
#else
#define MIREL_SSE2_TARGET
#endif

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "words are widened as little-endian units");

// The per-character steps are inlined into the conversion loops.
#define MIREL_INLINE inline __attribute__((always_inline))

namespace mirel {
namespace text_detail {
namespace {

constexpr bool IsTrailByte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length from which a UTF-16 text's UTF-8 size is bounded by counting.
constexpr std::size_t kCountFrom = 64;

std::uint32_t Load32(const void* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

std::uint64_t Load64(const void* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// ORs every 8-byte word of the input (at least 8 bytes), the last one
// overlapping its predecessor.
std::uint64_t OrWords(const void* data, std::size_t bytes) {
  const char* const p = static_cast<const char*>(data);
  std::uint64_t bits = Load64(p + bytes - 8);
  for (std::size_t i = 0; i + 8 < bytes; i += 8) bits |= Load64(p + i);
  return bits;
}

#if MIREL_TEXT_SSE2
// Asked once per process; 0 or 1 once known.
std::atomic<int> g_sse2{-1};

bool UseSse2() {
  int known = g_sse2.load(std::memory_order_relaxed);
  if (known < 0) {
    known = ProcessorHasSse2() ? 1 : 0;
    g_sse2.store(known, std::memory_order_relaxed);
  }
  return known != 0;
}

MIREL_INLINE __m128i LoadBlock(const void* p) MIREL_SSE2_TARGET;
MIREL_INLINE __m128i LoadBlock(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

MIREL_INLINE void StoreBlock(void* p, __m128i v) MIREL_SSE2_TARGET;
MIREL_INLINE void StoreBlock(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// ORs every 16-byte block of the input (at least 16 bytes), the last one
// overlapping its predecessor. Four accumulators keep the loads independent.
MIREL_INLINE __m128i OrBlocks(const void* data, std::size_t bytes) MIREL_SSE2_TARGET;
MIREL_INLINE __m128i OrBlocks(const void* data, std::size_t bytes) {
  const char* const p = static_cast<const char*>(data);
  const std::size_t last = bytes - 16;
  __m128i a = LoadBlock(p + last);
  __m128i b = _mm_setzero_si128();
  __m128i c = _mm_setzero_si128();
  __m128i d = _mm_setzero_si128();
  std::size_t i = 0;
  for (; i + 64 <= last; i += 64) {
    a = _mm_or_si128(a, LoadBlock(p + i));
    b = _mm_or_si128(b, LoadBlock(p + i + 16));
    c = _mm_or_si128(c, LoadBlock(p + i + 32));
    d = _mm_or_si128(d, LoadBlock(p + i + 48));
  }
  for (; i < last; i += 16) a = _mm_or_si128(a, LoadBlock(p + i));
  return _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
}

bool BlocksAreAscii8(const char* bytes, std::size_t count) MIREL_SSE2_TARGET;
bool BlocksAreAscii8(const char* bytes, std::size_t count) { return _mm_movemask_epi8(OrBlocks(bytes, count)) == 0; }

bool BlocksAreAscii16(const char16_t* units, std::size_t count) MIREL_SSE2_TARGET;
bool BlocksAreAscii16(const char16_t* units, std::size_t count) {
  const __m128i high = _mm_and_si128(OrBlocks(units, count * 2), _mm_set1_epi16(static_cast<short>(0xFF80)));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(high, _mm_setzero_si128())) == 0xFFFF;
}

// Widens blocks of 16 bytes from `i` while 16 are left before `end`; of the
// last block only the leading ASCII bytes count. Returns the new index.
std::size_t WidenAsciiBlocks(const unsigned char* in, std::size_t i, std::size_t end, char16_t*& put)
    MIREL_SSE2_TARGET;
std::size_t WidenAsciiBlocks(const unsigned char* in, std::size_t i, std::size_t end, char16_t*& put) {
  do {
    const __m128i v = LoadBlock(in + i);
    StoreBlock(put, _mm_unpacklo_epi8(v, _mm_setzero_si128()));
    StoreBlock(put + 8, _mm_unpackhi_epi8(v, _mm_setzero_si128()));
    const unsigned high = static_cast<unsigned>(_mm_movemask_epi8(v));
    const std::size_t ascii = high ? static_cast<std::size_t>(__builtin_ctz(high)) : 16;
    i += ascii;
    put += ascii;
    if (high) break;
  } while (end - i >= 16);
  return i;
}

// Packs blocks of eight units from `i` while eight are left before `end`; of
// the last eight only the leading ASCII ones count. Returns the new index.
std::size_t NarrowAsciiBlocks(const char16_t* in, std::size_t i, std::size_t end, char*& put) MIREL_SSE2_TARGET;
std::size_t NarrowAsciiBlocks(const char16_t* in, std::size_t i, std::size_t end, char*& put) {
  do {
    const __m128i v = LoadBlock(in + i);
    _mm_storel_epi64(static_cast<__m128i*>(static_cast<void*>(put)), _mm_packus_epi16(v, v));
    const __m128i ascii_lanes =
        _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(static_cast<short>(0xFF80))), _mm_setzero_si128());
    const unsigned high = ~static_cast<unsigned>(_mm_movemask_epi8(ascii_lanes)) & 0xFFFF;
    const std::size_t ascii = high ? static_cast<std::size_t>(__builtin_ctz(high)) / 2 : 8;
    i += ascii;
    put += ascii;
    if (high) break;
  } while (end - i >= 8);
  return i;
}

// Units below 0x80 plus units below 0x800 over whole blocks of eight from `i`,
// which it leaves at the first unit not counted.
std::size_t CountBelowBlocks(const char16_t* units, std::size_t count, std::size_t& i) MIREL_SSE2_TARGET;
std::size_t CountBelowBlocks(const char16_t* units, std::size_t count, std::size_t& i) {
  std::size_t below = 0;
  const __m128i ascii_mask = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i two_mask = _mm_set1_epi16(static_cast<short>(0xF800));
  const __m128i zero = _mm_setzero_si128();
  while (count - i >= 8) {
    // Each 16-bit lane falls by at most 2 per block; sum up before it can overflow.
    const std::size_t stop = count - i >= 8 * 8192 ? i + 8 * 8192 : count - (count - i) % 8;
    __m128i lanes = zero;
    for (; i < stop; i += 8) {
      const __m128i v = LoadBlock(units + i);
      lanes = _mm_add_epi16(lanes, _mm_cmpeq_epi16(_mm_and_si128(v, ascii_mask), zero));
      lanes = _mm_add_epi16(lanes, _mm_cmpeq_epi16(_mm_and_si128(v, two_mask), zero));
    }
    const __m128i sums = _mm_madd_epi16(lanes, _mm_set1_epi16(-1));
    const __m128i pairs = _mm_add_epi32(sums, _mm_shuffle_epi32(sums, _MM_SHUFFLE(1, 0, 3, 2)));
    below += static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_add_epi32(pairs, _mm_shuffle_epi32(pairs, 1))));
  }
  return below;
}
// Measures from `p`, which is 16-aligned, up to the block holding the
// terminator; adds the units of the whole blocks before it to `units` and
// returns that block, for the caller to finish. Aligned loads never cross into
// another page, so reading past the terminator within its block is safe, but
// not to AddressSanitizer, which sees a read past the allocation.
const char* MeasureBlocks(const char* p, std::size_t& units) MIREL_SSE2_TARGET __attribute__((no_sanitize("address")));
const char* MeasureBlocks(const char* p, std::size_t& units) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i below_trails = _mm_set1_epi8(-65);  // bytes above it lead or are ASCII
  const __m128i below_four = _mm_set1_epi8(-17);    // F0 to FF: -16 to -1
  for (;;) {
    // Each byte lane counts at most 2 per block; summed before it can pass 255.
    __m128i lanes = zero;
    for (int block = 0; block < 127; ++block, p += 16) {
      const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(p));
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)) != 0) {
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        units += static_cast<std::size_t>(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
        return p;
      }
      const __m128i counted = _mm_cmpgt_epi8(v, below_trails);
      const __m128i four = _mm_and_si128(_mm_cmpgt_epi8(v, below_four), _mm_cmplt_epi8(v, zero));
      lanes = _mm_sub_epi8(_mm_sub_epi8(lanes, counted), four);
    }
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    units += static_cast<std::size_t>(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  }
}
// Sixteen bytes at a time from `p` while sixteen are left before `end`; returns
// where the first byte a JSON string cannot hold as it is lies, or where the
// blocks stopped.
const char* PlainBlocks(const char* p, const char* end) MIREL_SSE2_TARGET;
const char* PlainBlocks(const char* p, const char* end) {
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i slash = _mm_set1_epi8('\\');
  const __m128i last_control = _mm_set1_epi8(0x1F);
  for (; end - p >= 16; p += 16) {
    const __m128i v = LoadBlock(p);
    const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, slash)),
                                       _mm_cmpeq_epi8(_mm_max_epu8(v, last_control), last_control));
    const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(stops));
    if (found != 0) return p + __builtin_ctz(found);
  }
  return p;
}
#endif

MIREL_INLINE bool EndsPlainRun(unsigned char byte) { return byte < 0x20 || byte == '"' || byte == '\\'; }

// The units one byte adds to a measure.
MIREL_INLINE std::size_t MeasuredUnits(unsigned char byte) { return ((byte & 0xC0) != 0x80) + (byte >= 0xF0); }

// The trail bytes after a lead, at most `trails` and not past the end, form one
// malformed sequence with it; the first byte that is not a trail byte is read again.
MIREL_INLINE std::int32_t Malformed(const unsigned char* in, std::size_t& position, std::size_t length,
                                    unsigned trails) {
  const std::size_t stop = length - position < trails ? length : position + trails;
  while (position < stop && IsTrailByte(in[position])) ++position;
  return -1;
}

// Decodes the trail bytes after `lead` (0xC0 to 0xFF) from `position`. A valid
// sequence consumes exactly the trail bytes its lead announces (1 for C0-DF, 2
// for E0-EF, 3 for F0-F7) and is no overlong form (smallest values 0x80, 0x800,
// 0x10000), no encoded surrogate and not above U+10FFFF. Five- and six-byte
// forms (F8-FB, FC-FD: 4 and 5 trail bytes) are never valid; FE and FF lead none.
MIREL_INLINE std::int32_t DecodeSequence(const unsigned char* in, std::size_t& position, std::size_t length,
                                         unsigned char lead) {
  const std::size_t start = position;
  const std::size_t present = length - start;
  if (lead < 0xE0) {
    if (present >= 1) {
      const unsigned char b1 = in[start];
      const std::int32_t value = ((lead & 0x1F) << 6) | (b1 & 0x3F);
      if (IsTrailByte(b1) && value >= 0x80) {
        position = start + 1;
        return value;
      }
    }
    return Malformed(in, position, length, 1);
  }
  if (lead < 0xF0) {
    if (present >= 2) {
      const unsigned char b1 = in[start];
      const unsigned char b2 = in[start + 1];
      const std::int32_t value = ((lead & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F);
      if (IsTrailByte(b1) && IsTrailByte(b2) && value >= 0x800 && (value < 0xD800 || value > 0xDFFF)) {
        position = start + 2;
        return value;
      }
    }
    return Malformed(in, position, length, 2);
  }
  if (lead < 0xF8) {
    if (present >= 3) {
      const unsigned char b1 = in[start];
      const std::int32_t high = ((lead & 0x07) << 6) | (b1 & 0x3F);
      // At 0x110 the value is past U+10FFFF already: the other bytes are not looked at.
      if (high < 0x110) {
        const unsigned char b2 = in[start + 1];
        const unsigned char b3 = in[start + 2];
        const std::int32_t value = (high << 12) | ((b2 & 0x3F) << 6) | (b3 & 0x3F);
        if (IsTrailByte(b1) && IsTrailByte(b2) && IsTrailByte(b3) && value >= 0x10000) {
          position = start + 3;
          return value;
        }
      }
    }
    return Malformed(in, position, length, 3);
  }
  return Malformed(in, position, length, lead < 0xFC ? 4 : lead < 0xFE ? 5 : 0);
}

MIREL_INLINE bool ReadUtf8(const unsigned char* in, std::size_t length, std::size_t& index, std::int32_t& code_point) {
  const unsigned char lead = in[index];
  if (lead < 0x80) {
    code_point = lead;
    return true;
  }
  if (lead < 0xC0 || lead >= 0xFE) {
    code_point = -1;
    return false;
  }
  std::size_t position = index + 1;
  code_point = DecodeSequence(in, position, length, lead);
  index = position - 1;
  return IsScalarValue(code_point);
}

MIREL_INLINE bool ReadUtf16(const char16_t* in, std::size_t length, std::size_t& index, std::int32_t& code_point) {
  const char16_t unit = in[index];
  code_point = unit;
  if (unit < 0xD800 || unit > 0xDFFF) return true;
  // A low surrogate alone, or a high one without a low one after it.
  if (unit >= 0xDC00 || index + 1 >= length) return false;
  const char16_t next = in[index + 1];
  if (next < 0xDC00 || next > 0xDFFF) return false;
  code_point = (static_cast<std::int32_t>(unit) << 10) + next - 0x35FDC00;
  ++index;
  return IsScalarValue(code_point);
}

MIREL_INLINE std::size_t PutUtf16(std::int32_t code_point, char16_t* at) {
  if (code_point < 0x10000) {
    at[0] = static_cast<char16_t>(code_point);
    return 1;
  }
  at[0] = static_cast<char16_t>((code_point >> 10) + 0xD7C0);
  at[1] = static_cast<char16_t>(0xDC00 | (code_point & 0x3FF));
  return 2;
}

MIREL_INLINE std::size_t PutUtf8(std::int32_t code_point, char* at) {
  if (code_point < 0x80) {
    at[0] = static_cast<char>(code_point);
    return 1;
  }
  if (code_point < 0x800) {
    at[0] = static_cast<char>(0xC0 | (code_point >> 6));
    at[1] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 2;
  }
  if (code_point < 0x10000) {
    at[0] = static_cast<char>(0xE0 | (code_point >> 12));
    at[1] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    at[2] = static_cast<char>(0x80 | (code_point & 0x3F));
    return 3;
  }
  at[0] = static_cast<char>(0xF0 | (code_point >> 18));
  at[1] = static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
  at[2] = static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
  at[3] = static_cast<char>(0x80 | (code_point & 0x3F));
  return 4;
}

// One character from UTF-8 at `i` to `put`, both advanced. Reads at most to
// `length`; writes at most one unit per byte it consumes, or two for four bytes.
MIREL_INLINE void DecodeOne(const unsigned char* in, std::size_t length, std::size_t& i, char16_t*& put) {
  // A valid three-byte form, the bulk of CJK text, is taken straight away.
  const unsigned char lead = in[i];
  if ((lead & 0xF0) == 0xE0 && length - i >= 3) {
    const unsigned char b1 = in[i + 1];
    const unsigned char b2 = in[i + 2];
    const std::int32_t value = ((lead & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F);
    if (((b1 ^ 0x80) | (b2 ^ 0x80)) < 0x40 && value >= 0x800 && (value & 0xF800) != 0xD800) {
      *put++ = static_cast<char16_t>(value);
      i += 3;
      return;
    }
  }
  std::int32_t code_point;
  std::size_t last = i;
  put += PutUtf16(ReadUtf8(in, length, last, code_point) ? code_point : kReplacementCharacter, put);
  i = last + 1;
}

// Converts from `index` while the output has room before `limit`, leaving
// `index` at the first byte not converted; returns the units written.
std::size_t DecodeRun(const unsigned char* in, std::size_t length, std::size_t& index, char16_t* to,
                      const char16_t* limit) {
#if MIREL_TEXT_SSE2
  const bool sse2 = UseSse2();
#endif
  std::size_t i = index;
  char16_t* put = to;
  while (i < length) {
    const std::size_t room = static_cast<std::size_t>(limit - put);
    if (room < 2) {
      // The last unit of room: one more character if it surely fits.
      if (room == 0 || in[i] >= 0xF0) break;
      DecodeOne(in, length, i, put);
      continue;
    }
    // Characters starting in the next room - 1 bytes need at most room units.
    const std::size_t end = length - i < room - 1 ? length : i + room - 1;
    while (i < end) {
      const unsigned char b = in[i];
      if (b >= 0x80) {
        // Runs of characters other than ASCII stay in this loop.
        do {
          DecodeOne(in, length, i, put);
        } while (i < end && in[i] >= 0x80);
        continue;
      }
#if MIREL_TEXT_SSE2
      // Where eight ASCII bytes follow, blocks of 16 are widened whole.
      if (sse2 && end - i >= 16 && (Load64(in + i) & 0x8080808080808080u) == 0) {
        i = WidenAsciiBlocks(in, i, end, put);
        continue;
      }
#endif
      // A short run of ASCII bytes, one by one.
      unsigned char c = b;
      do {
        *put++ = c;
        ++i;
      } while (i < end && (c = in[i]) < 0x80);
    }
  }
  index = i;
  return static_cast<std::size_t>(put - to);
}

// A unit from 0x800 up that is no surrogate: three bytes of UTF-8 on its own.
MIREL_INLINE bool IsThreeByteUnit(char16_t u) { return u >= 0x800 && (u < 0xD800 || u > 0xDFFF); }

MIREL_INLINE void PutThreeBytes(char16_t u, char*& put) {
  put[0] = static_cast<char>(0xE0 | (u >> 12));
  put[1] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
  put[2] = static_cast<char>(0x80 | (u & 0x3F));
  put += 3;
}

// One character from UTF-16 at `i` to `put`, both advanced: at most three bytes
// per unit it consumes, four for a pair. Units outside the surrogates are
// encoded straight away.
MIREL_INLINE void EncodeOne(const char16_t* in, std::size_t length, std::size_t& i, char*& put) {
  const char16_t u = in[i];
  if (u < 0x800) {
    put += PutUtf8(u, put);
    ++i;
    return;
  }
  if (IsThreeByteUnit(u)) {
    PutThreeBytes(u, put);
    ++i;
    return;
  }
  std::int32_t code_point;
  if (ReadUtf16(in, length, i, code_point)) {
    put += PutUtf8(code_point, put);
  } else {
    std::memcpy(put, "\xEF\xBF\xBD", 3);
    put += 3;
  }
  ++i;
}

// Converts from `index` while the output has room before `limit`, leaving
// `index` at the first unit not converted; returns the bytes written.
std::size_t EncodeRun(const char16_t* in, std::size_t length, std::size_t& index, char* to, const char* limit) {
#if MIREL_TEXT_SSE2
  const bool sse2 = UseSse2();
#endif
  // A local index: the byte stores below may alias anything, a reference included.
  std::size_t i = index;
  char* put = to;
  while (i < length) {
    const std::size_t room = static_cast<std::size_t>(limit - put);
    if (room < 4) {
      // Near the limit: one character at a time while it fits.
      const char16_t u = in[i];
      if (room < (u < 0x80 ? 1u : u < 0x800 ? 2u : u >= 0xD800 && u < 0xDC00 ? 4u : 3u)) break;
      EncodeOne(in, length, i, put);
      continue;
    }
    // Units starting in the next (room - 1) / 3 need at most room bytes.
    const std::size_t end = length - i < (room - 1) / 3 ? length : i + (room - 1) / 3;
    while (i < end) {
      const char16_t u = in[i];
      if (IsThreeByteUnit(u)) {
        // A run of three-byte characters, the bulk of CJK text.
        char16_t c = u;
        do {
          PutThreeBytes(c, put);
          ++i;
        } while (i < end && IsThreeByteUnit(c = in[i]));
        continue;
      }
      if (u >= 0x80) {
        EncodeOne(in, length, i, put);
        continue;
      }
#if MIREL_TEXT_SSE2
      // Where four ASCII units follow, eight are packed at a time.
      if (sse2 && end - i >= 8 && (Load64(in + i) & 0xFF80FF80FF80FF80u) == 0) {
        i = NarrowAsciiBlocks(in, i, end, put);
        continue;
      }
#endif
      char16_t c = u;
      do {
        *put++ = static_cast<char>(c);
        ++i;
      } while (i < end && (c = in[i]) < 0x80);
    }
  }
  index = i;
  return static_cast<std::size_t>(put - to);
}

// Writes `run`'s output into the result in place: first into `capacity`, then,
// while input is left, into room grown for it.
template <class Out, class In, class Run>
Out ConvertInPlace(const In* in, std::size_t count, std::size_t capacity, Run run) {
  Out out(capacity, typename Out::value_type());
  std::size_t i = 0;
  std::size_t used = 0;
  for (;;) {
    if (out.size() != out.capacity()) out.resize(out.capacity());
    used += run(in, count, i, &out[used], out.data() + out.size());
    if (i == count) break;
    // Always more than now (a character may want more than one unit of room).
    out.resize(used);
    out.reserve(out.capacity() + (count - i));
  }
  out.resize(used);
  return out;
}

// The most bytes the UTF-8 form can take: 1, 2 or 3 per unit by its value (a
// surrogate pair, counted 6, takes 4; a lone surrogate becomes U+FFFD, 3 bytes).
std::size_t Utf8Bound(const char16_t* units, std::size_t count) {
  std::size_t below = 0;  // units below 0x80 plus units below 0x800
  std::size_t i = 0;
#if MIREL_TEXT_SSE2
  if (UseSse2()) below = CountBelowBlocks(units, count, i);
#endif
  for (; i < count; ++i) below += (units[i] < 0x80) + (units[i] < 0x800);
  return 3 * count - below;
}

}  // namespace

// Every unit is ORed in; the bits above 0x7F are checked once at the end.
bool IsAsciiOnly(const char* bytes, std::size_t count) {
#if MIREL_TEXT_SSE2
  if (count >= 16 && UseSse2()) return BlocksAreAscii8(bytes, count);
#endif
  if (count >= 8) return (OrWords(bytes, count) & 0x8080808080808080u) == 0;
  if (count >= 4) return ((Load32(bytes) | Load32(bytes + count - 4)) & 0x80808080u) == 0;
  unsigned bits = 0;
  for (std::size_t i = 0; i < count; ++i) bits |= static_cast<unsigned char>(bytes[i]);
  return bits < 0x80;
}

bool IsAsciiOnly(const char16_t* units, std::size_t count) {
#if MIREL_TEXT_SSE2
  if (count >= 8 && UseSse2()) return BlocksAreAscii16(units, count);
#endif
  if (count >= 4) return (OrWords(units, count * 2) & 0xFF80FF80FF80FF80u) == 0;
  unsigned bits = 0;
  for (std::size_t i = 0; i < count; ++i) bits |= units[i];
  return bits < 0x80;
}

bool ReadCodePoint(const char* bytes, std::size_t length, std::size_t& index, std::int32_t& code_point) {
  return ReadUtf8(reinterpret_cast<const unsigned char*>(bytes), length, index, code_point);
}

bool ReadCodePoint(const char16_t* units, std::size_t length, std::size_t& index, std::int32_t& code_point) {
  return ReadUtf16(units, length, index, code_point);
}

std::size_t AppendCodePoint(std::int32_t code_point, std::u16string& out) {
  char16_t units[2];
  const std::size_t count = PutUtf16(code_point, units);
  out.append(units, count);
  return count;
}

std::size_t AppendCodePoint(std::int32_t code_point, std::string& out) {
  char bytes[4];
  const std::size_t count = PutUtf8(code_point, bytes);
  out.append(bytes, count);
  return count;
}

}  // namespace text_detail

// Up to this length a text is a name, a keyword or a log operand: converted by
// the short loops, also when a string is wanted.
constexpr std::size_t kShortText = 128;

// The decoding path reserves the capacity hint, n units when the first byte is
// ASCII and n / 2 otherwise, and grows past it when needed.
std::u16string ConvertUtf8ToWide(const char* bytes, std::size_t count) {
  if (count == 0) return {};
  const auto* in = reinterpret_cast<const unsigned char*>(bytes);
  if (text_detail::IsAsciiOnly(bytes, count)) return std::u16string(in, in + count);
  if (count <= kShortText) {
    // A name or a keyword: the short loops, straight into the result.
    std::u16string out(count, u'\0');
    out.resize(ConvertUtf8ToWide(bytes, count, &out[0]));
    return out;
  }
  return text_detail::ConvertInPlace<std::u16string>(in, count, in[0] < 0x80 ? count : count / 2,
                                                     text_detail::DecodeRun);
}

// The decoding path reserves 3 bytes per unit when the first unit is not ASCII.
// When it is, the n bytes of the usual hint can never hold a text that needs
// decoding, so the result gets a bound from the unit values instead.
std::string ConvertWideToUtf8(const char16_t* units, std::size_t count) {
  if (count == 0) return {};
  if (text_detail::IsAsciiOnly(units, count)) return std::string(units, units + count);
  if (count <= kShortText) {
    std::string out(3 * count, '\0');
    out.resize(ConvertWideToUtf8(units, count, &out[0]));
    return out;
  }
  std::size_t capacity = count;  // all a hint can promise where three bytes a unit do not fit
  if (count <= std::string().max_size() / 3) {
    // Counting costs more than the bytes it saves on short texts.
    const bool three_per_unit = units[0] >= 0x80 || count < text_detail::kCountFrom;
    capacity = three_per_unit ? 3 * count : text_detail::Utf8Bound(units, count);
  }
  return text_detail::ConvertInPlace<std::string>(units, count, capacity, text_detail::EncodeRun);
}

Utf8Measure MeasureUtf8(const char* text) noexcept {
  const char* p = text;
  std::size_t units = 0;
#if MIREL_TEXT_SSE2
  if (text_detail::UseSse2()) {
    for (; (reinterpret_cast<std::uintptr_t>(p) & 15) != 0; ++p) {
      if (*p == '\0') return {static_cast<std::size_t>(p - text), units};
      units += text_detail::MeasuredUnits(static_cast<unsigned char>(*p));
    }
    p = text_detail::MeasureBlocks(p, units);
  }
#endif
  for (; *p != '\0'; ++p) units += text_detail::MeasuredUnits(static_cast<unsigned char>(*p));
  return {static_cast<std::size_t>(p - text), units};
}

std::size_t PlainStringBytes(const char* p, const char* end) noexcept {
  const char* q = p;
#if MIREL_TEXT_SSE2
  if (end - q >= 16 && text_detail::UseSse2()) {
    q = text_detail::PlainBlocks(q, end);
    if (end - q >= 16) return static_cast<std::size_t>(q - p);
  }
#endif
  for (; end - q >= 4; q += 4) {
    const std::uint32_t word = text_detail::Load32(q);
    const std::uint32_t quote = word ^ 0x22222222u;
    const std::uint32_t slash = word ^ 0x5C5C5C5Cu;
    // A high bit set exactly where some byte is below 0x20, a quote or a backslash.
    const std::uint32_t stops = ((word - 0x20202020u) & ~word) | ((quote - 0x01010101u) & ~quote) |
                                ((slash - 0x01010101u) & ~slash);
    if ((stops & 0x80808080u) != 0) break;
  }
  while (q < end && !text_detail::EndsPlainRun(static_cast<unsigned char>(*q))) ++q;
  return static_cast<std::size_t>(q - p);
}

// How a character of one to three bytes is decoded from the three bytes at
// its start, by the form its lead byte announces (0: none of them).
struct ShortForm {
  std::uint32_t shift;       // drops the bytes after the character
  std::uint32_t middle;      // keeps the second-last byte's bits, if there is one
  std::uint32_t last;        // the last byte's bits
  std::uint32_t trail_mask;  // the bits that make the trail bytes trail bytes
  std::uint32_t trail_bits;
  std::uint32_t least;       // below this the form is overlong
};
constexpr ShortForm kShortForms[4] = {
    {0, 0, 0, 0, 1, 0},                        // never valid
    {16, 0, 0x7F, 0, 0, 0},                    // 00-7F
    {8, 0x0FC0, 0x3F, 0xC0, 0x80, 0x80},       // C2-DF
    {0, 0x0FC0, 0x3F, 0xC0C0, 0x8080, 0x800},  // E0-EF
};
constexpr std::uint8_t ShortFormOf(unsigned lead) {
  return lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3 : 0;
}
struct ShortFormTable {
  std::uint8_t of[256];
  constexpr ShortFormTable() : of() {
    for (unsigned lead = 0; lead < 256; ++lead) of[lead] = ShortFormOf(lead);
  }
  constexpr std::uint8_t operator[](std::uint32_t lead) const { return of[lead]; }
};
constexpr ShortFormTable kShortFormOfLead;


namespace {

// One character of a short text; three bytes from `i` must be there. ASCII and
// valid two- and three-byte forms are decoded by one sequence of steps chosen by
// a table on the lead byte, with no branch on the form: text that mixes scripts
// would mispredict one at nearly every character. Four-byte forms and anything
// malformed go the general way.
MIREL_INLINE void DecodeShortStep(const unsigned char* in, std::size_t count, std::size_t& i, char16_t*& put) {
  const std::uint32_t b0 = in[i];
  const ShortForm& form = kShortForms[kShortFormOfLead[b0]];
  // The character's bytes, its last one lowest.
  const std::uint32_t bytes = ((b0 << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2]) >> form.shift;
  const std::uint32_t value = ((bytes >> 4) & 0xF000u) | ((bytes >> 2) & 0x0FC0u & form.middle) | (bytes & form.last);
  const bool valid =
      ((bytes & form.trail_mask) == form.trail_bits) & (value >= form.least) & ((value & 0xF800u) != 0xD800u);
  if (!valid) {
    text_detail::DecodeOne(in, count, i, put);
    return;
  }
  *put++ = static_cast<char16_t>(value);
  // Worked out from the lead rather than read from the table, which would
  // put two more loads on the chain from one character to the next.
  i += 1 + (b0 >= 0xC0u) + (b0 >= 0xE0u);
}

// One character from a byte of 0x80 and up. Between ASCII runs, where the step
// before and after is a block, the two-byte form of Latin, Greek and Cyrillic
// letters is taken first: the table step's chain of loads would stand alone.
MIREL_INLINE void DecodeShortOther(const unsigned char* in, std::size_t count, std::size_t& i, char16_t*& put) {
  const unsigned char lead = in[i];
  if (lead >= 0xC2 && lead < 0xE0 && count - i >= 2 && (in[i + 1] & 0xC0) == 0x80) {
    *put++ = static_cast<char16_t>(((lead & 0x1F) << 6) | (in[i + 1] & 0x3F));
    i += 2;
  } else if (count - i >= 3) {
    DecodeShortStep(in, count, i, put);
  } else {
    text_detail::DecodeOne(in, count, i, put);
  }
}

// One character from a unit of 0x80 and up, the two-byte forms first.
MIREL_INLINE void EncodeShortOther(const char16_t* in, std::size_t count, std::size_t& i, char*& put) {
  const char16_t unit = in[i];
  if (unit < 0x800) {
    put[0] = static_cast<char>(0xC0 | (unit >> 6));
    put[1] = static_cast<char>(0x80 | (unit & 0x3F));
    put += 2;
    ++i;
  } else {
    text_detail::EncodeOne(in, count, i, put);
  }
}

// Whether at most two of the eight bytes at `in` are 0x80 and up. Text dense
// with other characters (Cyrillic or CJK words, say) would take a block for
// every character or two; the table steps suit it better.
MIREL_INLINE bool FewOtherBytes(const unsigned char* in) {
  const std::uint32_t high = ((text_detail::Load32(in) & 0x80808080u) >> 7) + ((text_detail::Load32(in + 4) & 0x80808080u) >> 7);
  return (high * 0x01010101u) >> 24 <= 2;  // the four byte sums added up in the top byte
}

#if MIREL_TEXT_SSE2
// A short text sixteen bytes at a time, then eight, while eight are left: each
// block is widened whole, its leading ASCII bytes are kept, and the run of other
// characters after them goes by the table step. Names with a few accented
// letters take a block or two. Writing a whole block is safe: no character
// takes more units than bytes, so the units written trail the bytes read.
void DecodeShortBlocks(const unsigned char* in, std::size_t count, std::size_t& i, char16_t*& put)
    MIREL_SSE2_TARGET;
void DecodeShortBlocks(const unsigned char* in, std::size_t count, std::size_t& i, char16_t*& put) {
  // Locals: the unit stores may alias anything, a reference included.
  std::size_t at = i;
  char16_t* to = put;
  const __m128i zero = _mm_setzero_si128();
  while (count - at >= 8) {
    unsigned high;
    std::size_t widened;
    if (count - at >= 16) {
      const __m128i v = text_detail::LoadBlock(in + at);
      text_detail::StoreBlock(to, _mm_unpacklo_epi8(v, zero));
      text_detail::StoreBlock(to + 8, _mm_unpackhi_epi8(v, zero));
      high = static_cast<unsigned>(_mm_movemask_epi8(v));
      widened = 16;
    } else {
      // The last eight to fifteen bytes: half a block.
      const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + at));
      text_detail::StoreBlock(to, _mm_unpacklo_epi8(v, zero));
      high = static_cast<unsigned>(_mm_movemask_epi8(v)) & 0xFF;
      widened = 8;
    }
    if (high == 0) {
      at += widened;
      to += widened;
      continue;
    }
    const unsigned ascii = static_cast<unsigned>(__builtin_ctz(high));
    at += ascii;
    to += ascii;
    do {
      DecodeShortOther(in, count, at, to);
    } while (at < count && in[at] >= 0x80);
  }
  // The last bytes, fewer than eight, one character at a time.
  while (at < count) {
    const unsigned char lead = in[at];
    if (lead < 0x80) {
      *to++ = lead;
      ++at;
    } else {
      DecodeShortOther(in, count, at, to);
    }
  }
  i = at;
  put = to;
}

// The leading ASCII of a short UTF-16 text, eight units at a time while eight
// are left, up to the first other unit. A unit takes at most three bytes, so the
// eight bytes stored fit the room.
void EncodeShortBlocks(const char16_t* in, std::size_t count, std::size_t& i, char*& put) MIREL_SSE2_TARGET;
void EncodeShortBlocks(const char16_t* in, std::size_t count, std::size_t& i, char*& put) {
  std::size_t at = i;
  char* to = put;
  const __m128i ascii_mask = _mm_set1_epi16(static_cast<short>(0xFF80));
  const __m128i zero = _mm_setzero_si128();
  while (count - at >= 8) {
    const __m128i v = text_detail::LoadBlock(in + at);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), _mm_packus_epi16(v, v));
    const __m128i ascii_lanes = _mm_cmpeq_epi16(_mm_and_si128(v, ascii_mask), zero);
    const unsigned high = ~static_cast<unsigned>(_mm_movemask_epi8(ascii_lanes)) & 0xFFFF;
    if (high == 0) {
      at += 8;
      to += 8;
      continue;
    }
    // The rest of a name with other letters goes unit by unit: measured, the
    // scalar loop's four-unit steps beat a block per letter here.
    const std::size_t ascii = static_cast<std::size_t>(__builtin_ctz(high)) / 2;
    at += ascii;
    to += ascii;
    break;
  }
  i = at;
  put = to;
}
#endif

}  // namespace

std::size_t ConvertUtf8ToWide(const char* bytes, std::size_t count, char16_t* out) noexcept {
  const auto* in = reinterpret_cast<const unsigned char*>(bytes);
#if MIREL_TEXT_SSE2
  if (count >= 8 && count <= kShortText && FewOtherBytes(in) && text_detail::UseSse2()) {
    std::size_t i = 0;
    char16_t* put = out;
    DecodeShortBlocks(in, count, i, put);
    return static_cast<std::size_t>(put - out);
  }
#endif
  // Leading ASCII is widened sixteen bytes at a time where SSE2 is there for
  // the whole build, then four at a time in plain registers.
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; count - i >= 16; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    if (_mm_movemask_epi8(block) != 0) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(block, _mm_setzero_si128()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(block, _mm_setzero_si128()));
  }
#endif
  for (; count - i >= 4; i += 4) {
    const std::uint32_t word = text_detail::Load32(in + i);
    if ((word & 0x80808080u) != 0) break;
    const std::uint32_t low = (word & 0xFFu) | ((word & 0xFF00u) << 8);
    const std::uint32_t high = ((word >> 16) & 0xFFu) | ((word >> 8) & 0xFF0000u);
    std::memcpy(out + i, &low, sizeof low);
    std::memcpy(out + i + 2, &high, sizeof high);
  }
  char16_t* put = out + i;
  if (count - i > kShortText) {
    // No character takes more units than bytes, so count units always suffice;
    // the run stops short only of a last character it cannot prove fits.
    put += text_detail::DecodeRun(in, count, i, put, out + count);
  } else {
    // Names and keywords without SSE2: the table step where three bytes are
    // left, then the last one or two.
    while (count - i >= 3) DecodeShortStep(in, count, i, put);
    while (i < count) {
      const unsigned char lead = in[i];
      if (lead < 0x80) {
        *put++ = lead;
        ++i;
        continue;
      }
      if (lead >= 0xC2 && lead < 0xE0 && count - i >= 2 && (in[i + 1] & 0xC0) == 0x80) {
        *put++ = static_cast<char16_t>(((lead & 0x1F) << 6) | (in[i + 1] & 0x3F));
        i += 2;
        continue;
      }
      text_detail::DecodeOne(in, count, i, put);
    }
  }
  while (i < count) text_detail::DecodeOne(in, count, i, put);
  return static_cast<std::size_t>(put - out);
}

std::size_t ConvertWideToUtf8(const char16_t* units, std::size_t count, char* out) noexcept {
  if (count > kShortText) {
    if (text_detail::IsAsciiOnly(units, count)) {
      for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<char>(units[i]);
      return count;
    }
    // No unit takes more than three bytes (a pair takes four for its two units).
    std::size_t i = 0;
    char* put = out + text_detail::EncodeRun(units, count, i, out, out + 3 * count);
    while (i < count) text_detail::EncodeOne(units, count, i, put);
    return static_cast<std::size_t>(put - out);
  }
  // Names and log operands: four ASCII units at a time, else each character.
  std::size_t i = 0;
  char* put = out;
#if MIREL_TEXT_SSE2
  if (count >= 8 && text_detail::UseSse2()) EncodeShortBlocks(units, count, i, put);
#endif
  while (i < count) {
    if (count - i >= 4) {
      const std::uint64_t four = text_detail::Load64(units + i);
      if ((four & 0xFF80FF80FF80FF80u) == 0) {
        put[0] = static_cast<char>(four);
        put[1] = static_cast<char>(four >> 16);
        put[2] = static_cast<char>(four >> 32);
        put[3] = static_cast<char>(four >> 48);
        put += 4;
        i += 4;
        continue;
      }
    }
    const char16_t unit = units[i];
    if (unit < 0x80) {
      *put++ = static_cast<char>(unit);
      ++i;
    } else {
      EncodeShortOther(units, count, i, put);
    }
  }
  return static_cast<std::size_t>(put - out);
}

}  // namespace mirel
