// The assessment of M adapters (1 to 8) against K keywords (6 to 10,000), none of
// which matches, so every name is searched for every keyword: the worst case.
// Peers, in the same run:
//  - NaiveLowerPerKeyword: lowers a fresh copy of the name for every keyword
//    (the allocation per keyword the assessment avoids);
//  - BareSearch: only the M x K substring searches over names lowered beforehand,
//    the floor under any implementation.
// allocs/call counts operator new calls per assessment.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "gpu/adapter_assessment.h"

namespace {
std::atomic<std::uint64_t> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// GCC pairs the inlined malloc and free across the replaced operators and warns wrongly.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

const char16_t* const kNames[] = {
    u"Intel(R) UHD Graphics 630",
    u"NVIDIA GeForce RTX 3080 Laptop GPU",
    u"AMD Radeon(TM) RX 6800 XT",
    u"Intel(R) Iris(R) Xe Graphics",
    u"Parsec Virtual Display Adapter",
    u"Remote Display Adapter (Microsoft)",
    u"Citrix Indirect Display Adapter",
    u"Intel(R) Arc(TM) A770 Graphics",
};

std::vector<mirel::AdapterRecord> Records(std::size_t m) {
  std::vector<mirel::AdapterRecord> records;
  for (std::size_t i = 0; i < m; ++i) {
    mirel::AdapterRecord r;
    r.index = static_cast<std::uint32_t>(i);
    r.description = kNames[i];
    r.vendorId = 0x8086;
    r.deviceId = 0x3e92;
    records.push_back(r);
  }
  return records;
}

// Keywords of 4 to 9 units that start with letters the names hold but match none.
mirel::KeywordList Keywords(std::size_t k) {
  mirel::KeywordList keywords;
  std::uint32_t state = 2024;
  auto next = [&state] { return (state = state * 1664525u + 1013904223u) >> 16; };
  const std::u16string_view starts = u"gairtnx";
  for (std::size_t i = 0; i < k; ++i) {
    std::u16string w(1, starts[next() % starts.size()]);
    const std::size_t length = 3 + next() % 6;
    for (std::size_t j = 0; j < length; ++j) w += static_cast<char16_t>(u'0' + next() % 10);
    keywords.push_back(w);
  }
  return keywords;
}

bool NaiveLowerPerKeyword(const std::vector<mirel::AdapterRecord>& records, const mirel::KeywordList& keywords) {
  for (const auto& record : records) {
    for (const auto& keyword : keywords) {
      std::u16string lowered(record.description.view());
      for (char16_t& c : lowered) c = mirel::LowerAscii(c);
      if (lowered.find(keyword) != std::u16string::npos) return true;
    }
  }
  return false;
}

bool BareSearch(const std::vector<std::u16string>& lowered, const mirel::KeywordList& keywords) {
  for (const auto& name : lowered) {
    for (const auto& keyword : keywords) {
      if (std::u16string_view(name).find(keyword) != std::u16string_view::npos) return true;
    }
  }
  return false;
}

template <class Body>
void Run(benchmark::State& state, Body body) {
  const auto m = static_cast<std::size_t>(state.range(0));
  const auto k = static_cast<std::size_t>(state.range(1));
  const auto records = Records(m);
  const auto keywords = Keywords(k);
  const std::uint64_t before = g_allocations.load();
  for (auto _ : state) {
    if (body(records, keywords)) {
      state.SkipWithError("a keyword matched; the worst case needs none");
      break;
    }
  }
  state.counters["allocs/call"] = benchmark::Counter(
      static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations() ? state.iterations() : 1));
  state.SetComplexityN(static_cast<std::int64_t>(m * k));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * m * k));
}

void BM_AssessAdapters(benchmark::State& state) {
  Run(state, [](const auto& records, const auto& keywords) {
    const mirel::AdapterAssessment a = mirel::AssessAdapters(records, keywords);
    benchmark::DoNotOptimize(a.unsupported);
    return a.keywordMatch.has_value();
  });
}

void BM_NaiveLowerPerKeyword(benchmark::State& state) {
  Run(state, [](const auto& records, const auto& keywords) { return NaiveLowerPerKeyword(records, keywords); });
}

void BM_BareSearch(benchmark::State& state) {
  const auto m = static_cast<std::size_t>(state.range(0));
  std::vector<std::u16string> lowered;
  for (const auto& record : Records(m)) {
    mirel::AdapterName name;
    mirel::LowerAsciiInto(record.description.view(), name);
    lowered.emplace_back(name.view());
  }
  Run(state, [&](const auto&, const auto& keywords) { return BareSearch(lowered, keywords); });
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (const int m : {1, 2, 4, 8}) {
    for (const int k : {6, 100, 1000, 10000}) b->Args({m, k});
  }
  b->ArgNames({"M", "K"})->Complexity(benchmark::oN);
}

}  // namespace

BENCHMARK(BM_AssessAdapters)->Apply(Sizes);
BENCHMARK(BM_NaiveLowerPerKeyword)->Apply(Sizes);
BENCHMARK(BM_BareSearch)->Apply(Sizes);
