// A whole update of 10,000 keywords (8 to 20 ASCII bytes each) against a bare
// parse of the same text with RapidJSON's stock document and default flags, and
// against building a list of the same 10,000 strings without any parsing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include <rapidjson/document.h>

#include "gpu/unsupported_vga_list.h"

namespace {

const std::string& KeywordArrayText() {
  static const std::string text = [] {
    std::uint32_t state = 12345;
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    std::string out = "[";
    for (int i = 0; i < 10000; ++i) {
      if (i) out += ',';
      out += '"';
      const int length = 8 + static_cast<int>((next() >> 16) % 13);
      for (int k = 0; k < length; ++k) out += static_cast<char>('a' + (next() >> 16) % 26);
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
  if (list.Read([](const mirel::KeywordList& entries) { return entries.size(); }) != 10000) {
    state.SkipWithError("update did not take");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_UpdateUnsupportedVgaList);

void BM_RapidJsonParse(benchmark::State& state) {
  const std::string& text = KeywordArrayText();
  for (auto _ : state) {
    rapidjson::Document document;
    document.Parse(text.c_str());
    benchmark::DoNotOptimize(document.Size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_RapidJsonParse);

// What holding the result costs by itself: the same 10,000 entries copied into a
// fresh list that replaces the previous one.
void BM_ReplaceWithSameEntries(benchmark::State& state) {
  mirel::UnsupportedVgaList source;
  source.Update(KeywordArrayText().c_str());
  const mirel::KeywordList entries = source.Snapshot();
  mirel::KeywordList held;
  for (auto _ : state) {
    mirel::KeywordList fresh(entries);
    held.swap(fresh);
    benchmark::DoNotOptimize(held.units().data());
  }
}
BENCHMARK(BM_ReplaceWithSameEntries);

}  // namespace
