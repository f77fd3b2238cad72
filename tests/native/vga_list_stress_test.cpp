// Readers walk the process-wide keyword list as the probe does while one thread
// keeps replacing it. Every reader must see one whole list, never a mix or freed
// strings; ThreadSanitizer watches the rest.
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "gpu/unsupported_vga_list.h"

namespace {

using mirel::KeywordList;

const KeywordList kBuiltIn{u"g31", u"g41", u"q35", u"express", u"r5", u"m430"};
const KeywordList kFirst{u"alpha", u"a keyword longer than a small-string buffer", u"", u"gamma"};
const KeywordList kSecond{u"x"};

constexpr int kUpdates = 4000;
constexpr int kReaders = 4;

}  // namespace

int main() {
  mirel::UnsupportedVgaList& list = mirel::TheUnsupportedVgaList();
  std::atomic<bool> done{false};
  std::atomic<long> torn{0};
  std::atomic<long> reads{0};

  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r) {
    readers.emplace_back([&, r] {
      const std::u16string name = u"intel(r) g41 express alpha gamma x";
      while (!done.load()) {
        bool whole;
        if (r % 2 == 0) {
          // In place, with a substring search over each entry like the probe's.
          whole = list.Read([&](const KeywordList& entries) {
            std::size_t hits = 0;
            for (const std::u16string_view keyword : entries) hits += name.find(keyword) != std::u16string::npos;
            return (entries == kBuiltIn || entries == kFirst || entries == kSecond) && hits > 0;
          });
        } else {
          const KeywordList copy = list.Snapshot();
          whole = copy == kBuiltIn || copy == kFirst || copy == kSecond;
        }
        if (!whole) torn.fetch_add(1);
        reads.fetch_add(1);
      }
    });
  }

  const char* texts[] = {
      R"(["alpha","a keyword longer than a small-string buffer",1,"gamma"])",
      R"(["x"])",
      "[]",
      R"(["unterminated")",
      nullptr,
  };
  for (int i = 0; i < kUpdates; ++i) list.Update(texts[i % 5]);
  done = true;
  for (std::thread& t : readers) t.join();

  const bool ok = torn.load() == 0 && reads.load() > 0 && list.Snapshot() == kSecond;
  std::printf("vga_list_stress_test: %d updates, %ld reads, %ld torn: %s\n", kUpdates, reads.load(), torn.load(),
              ok ? "ok" : "FAILED");
  return ok ? 0 : 1;
}
