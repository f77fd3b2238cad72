// The text conversions as the 32-bit DLL builds them, under Wine, against a
// plain encoder of valid text and a few malformed sequences: every scalar value
// through texts of every short length and a long one, and one other character
// (or malformed sequence) at every position of a name.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "diagnostics/text_convert.h"
#include "wincheck.h"

namespace {

void PutUtf8(std::uint32_t cp, std::string& out) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void PutUtf16(std::uint32_t cp, std::u16string& out) {
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
    out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
  }
}

// Both forms of one text, converted each way into storage of exactly the
// promised size and as strings.
bool Agrees(const std::string& bytes, const std::u16string& units) {
  const std::unique_ptr<char16_t[]> wide(new char16_t[bytes.size() + 1]);
  const std::size_t got_units = mirel::ConvertUtf8ToWide(bytes.data(), bytes.size(), wide.get());
  const std::unique_ptr<char[]> narrow(new char[3 * units.size() + 1]);
  const std::size_t got_bytes = mirel::ConvertWideToUtf8(units.data(), units.size(), narrow.get());
  return std::u16string(wide.get(), got_units) == units && std::string(narrow.get(), got_bytes) == bytes &&
         mirel::ConvertUtf8ToWide(bytes.data(), bytes.size()) == units && mirel::ConvertWideToUtf8(units) == bytes;
}

void EveryScalarValue() {
  // Runs of consecutive scalar values, each run one text, of lengths 1 to 130
  // in turn, then the whole range at once.
  std::string all_bytes;
  std::u16string all_units;
  std::uint32_t cp = 0;
  int failures = 0;
  for (std::size_t length = 1; cp <= 0x10FFFF; length = length % 130 + 1) {
    std::string bytes;
    std::u16string units;
    for (std::size_t k = 0; k < length && cp <= 0x10FFFF; ++k, ++cp) {
      if (cp == 0xD800) cp = 0xE000;
      // Every other character ASCII, so that texts mix the two.
      PutUtf8(k % 2 ? cp : 'a' + k % 26, bytes);
      PutUtf16(k % 2 ? cp : 'a' + k % 26, units);
    }
    if (!Agrees(bytes, units) && ++failures <= 5) std::printf("  run ending before U+%04X differs\n", cp);
    all_bytes += bytes;
    all_units += units;
  }
  CHECK(failures == 0);
  CHECK(Agrees(all_bytes, all_units));
}

void OneOtherCharacterAtEveryPosition() {
  const std::uint32_t others[] = {0xE9, 0x436, 0x663E, 0x1F600};
  int failures = 0;
  for (std::uint32_t other : others) {
    for (std::size_t length = 1; length <= 130; ++length) {
      for (std::size_t at = 0; at < length; ++at) {
        std::string bytes;
        std::u16string units;
        for (std::size_t i = 0; i < length; ++i) {
          PutUtf8(i == at ? other : 'a' + i % 26, bytes);
          PutUtf16(i == at ? other : 'a' + i % 26, units);
        }
        if (!Agrees(bytes, units) && ++failures <= 5) {
          std::printf("  U+%04X at %u of %u differs\n", other, static_cast<unsigned>(at), static_cast<unsigned>(length));
        }
      }
    }
  }
  CHECK(failures == 0);
}

void MalformedInsideNames() {
  struct Case {
    const char* bytes;
    const char16_t* units;
  };
  // Each malformed sequence (a lead and the trail bytes it takes) once U+FFFD.
  const Case cases[] = {
      {"\x80", u"\uFFFD"},         {"\xC3", u"\uFFFD"},         {"\xC0\xAF", u"\uFFFD"},
      {"\xE6\x98", u"\uFFFD"},     {"\xED\xA0\x80", u"\uFFFD"}, {"\xF4\x90\x80\x80", u"\uFFFD"},
      {"\xFF", u"\uFFFD"},         {"\xC3\xC3\xA9", u"\uFFFD\u00E9"},
  };
  int failures = 0;
  for (const Case& c : cases) {
    for (std::size_t length = 1; length <= 40; ++length) {
      for (std::size_t at = 0; at <= length; ++at) {
        std::string bytes(length, 'x');
        std::u16string units(length, u'x');
        bytes.insert(at, c.bytes);
        units.insert(at, c.units);
        const std::unique_ptr<char16_t[]> wide(new char16_t[bytes.size()]);
        const std::size_t got = mirel::ConvertUtf8ToWide(bytes.data(), bytes.size(), wide.get());
        if (std::u16string(wide.get(), got) != units && ++failures <= 5) {
          std::printf("  malformed case %u at %u of %u differs\n", static_cast<unsigned>(&c - cases),
                      static_cast<unsigned>(at), static_cast<unsigned>(length));
        }
      }
    }
  }
  CHECK(failures == 0);
}

}  // namespace

int main() {
  EveryScalarValue();
  OneOtherCharacterAtEveryPosition();
  MalformedInsideNames();
  return wincheck::Finish("text_convert_wine_test");
}
