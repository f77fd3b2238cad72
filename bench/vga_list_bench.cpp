// The figure's case natively: an update with a 1,000-keyword list (8 to 20
// letters each, one in ten with an accented letter) against a bare parse of the
// same text with RapidJSON's stock document and default flags. The figure itself
// is measured on the DLL under Wine (tools/run-bench-wine --only update).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include <rapidjson/document.h>

#include "gpu/unsupported_vga_list.h"

namespace {

const std::string& KeywordArrayText() {
  static const std::string text = [] {
    static const char* const kAccented[] = {"\xc3\xa9", "\xc3\xa8", "\xc3\xbc", "\xc3\xb6", "\xc3\xb1", "\xc3\xa0"};
    std::uint32_t state = 12345;
    auto next = [&state] { return (state = state * 1664525u + 1013904223u) >> 16; };
    std::string out = "[";
    for (int i = 0; i < 1000; ++i) {
      if (i) out += ',';
      out += '"';
      const int length = 8 + static_cast<int>(next() % 13);
      const int accented = i % 10 == 0 ? static_cast<int>(next() % length) : -1;
      for (int k = 0; k < length; ++k) {
        if (k == accented) {
          out += kAccented[next() % 6];
        } else {
          out += static_cast<char>('a' + next() % 26);
        }
      }
      out += '"';
    }
    out += ']';
    return out;
  }();
  return text;
}

void BM_UpdateUnsupportedVgaList(benchmark::State& state) {
  const std::string& text = KeywordArrayText();
  mirel::UnsupportedVgaList list;
  for (auto _ : state) list.Update(text.c_str());
  if (list.Snapshot().size() != 1000) state.SkipWithError("update did not take");
}
BENCHMARK(BM_UpdateUnsupportedVgaList);

void BM_RapidJsonParse(benchmark::State& state) {
  const std::string& text = KeywordArrayText();
  for (auto _ : state) {
    rapidjson::Document document;
    document.Parse(text.c_str());
    benchmark::DoNotOptimize(document.Size());
  }
}
BENCHMARK(BM_RapidJsonParse);

}  // namespace
