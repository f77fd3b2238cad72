#include "gpu/windows_version.h"

#include "windows_version_standin.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace {

using mirel::WindowsVersion;

TEST(WindowsVersion, ClassifiesVersionNumbers) {
  struct Case {
    const char* name;
    std::int32_t major, minor, build;
    WindowsVersion expected;
  };
  // Rows sit on both sides of the boundaries: build 10585 is still Win10, 10586 is
  // Win10Build10586. A minor outside the known ones falls differently by major: 5.-1 gives PreXp
  // but 5.7 gives Server2003, while 6.-1 and 6.4 both give Win8_1.
  const Case cases[] = {
      {"4.0 is before XP", 4, 0, 1381, WindowsVersion::PreXp},
      {"negative major", -1, 0, 0, WindowsVersion::PreXp},
      {"failed call reads all zero", 0, 0, 0, WindowsVersion::PreXp},
      {"5.0", 5, 0, 2195, WindowsVersion::PreXp},
      {"5 with negative minor", 5, -1, 0, WindowsVersion::PreXp},
      {"5.1", 5, 1, 2600, WindowsVersion::Xp},
      {"5.2", 5, 2, 3790, WindowsVersion::Server2003},
      {"5.7", 5, 7, 0, WindowsVersion::Server2003},
      {"6.0", 6, 0, 6002, WindowsVersion::Vista},
      {"6.1", 6, 1, 7601, WindowsVersion::Win7},
      {"6.2", 6, 2, 9200, WindowsVersion::Win8},
      {"6.3", 6, 3, 9600, WindowsVersion::Win8_1},
      {"6.4", 6, 4, 0, WindowsVersion::Win8_1},
      {"6 with negative minor", 6, -1, 0, WindowsVersion::Win8_1},
      {"10.0.10240", 10, 0, 10240, WindowsVersion::Win10},
      {"10.0.10585", 10, 0, 10585, WindowsVersion::Win10},
      {"10.0.10586", 10, 0, 10586, WindowsVersion::Win10Build10586},
      {"10.0.22631", 10, 0, 22631, WindowsVersion::Win10Build10586},
      {"10 with negative build", 10, 0, -1, WindowsVersion::Win10},
      {"7", 7, 0, 0, WindowsVersion::UnknownNewer},
      {"9", 9, 0, 0, WindowsVersion::UnknownNewer},
      {"11", 11, 0, 0, WindowsVersion::UnknownNewer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mirel::ClassifyWindowsVersion(c.major, c.minor, c.build), c.expected);
  }
}

// Counts live instances, so a race that keeps two records (or frees the winner) shows.
struct Counted {
  // Never reset, so every test has to delete what it published, or the next check for exactly 1
  // fails.
  static std::atomic<int> live;
  static std::atomic<int> made;
  Counted() { ++live; ++made; }
  ~Counted() { --live; }
};
std::atomic<int> Counted::live{0};
std::atomic<int> Counted::made{0};

TEST(WindowsVersion, RacingFirstUsesInstallOneRecord) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 50;
  Counted::made = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    std::atomic<Counted*> slot{nullptr};
    std::atomic<int> making{0};
    // Every thread makes its record before any may publish: the exchange decides.
    auto make = [&] {
      // Acts as a barrier: no thread returns until all four are inside. That needs make to run in
      // every thread at once, so a PublishOnce that called it under a lock would hang here.
      ++making;
      while (making.load() < kThreads) std::this_thread::yield();
      return std::make_unique<Counted>();
    };
    std::vector<Counted*> seen(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      // t is captured by value because the loop goes on changing it; each thread writes only its
      // own element.
      threads.emplace_back([&, t] { seen[t] = &mirel::PublishOnce(slot, make); });
    }
    for (std::thread& t : threads) t.join();
    ASSERT_NE(slot.load(), nullptr);
    for (Counted* p : seen) EXPECT_EQ(p, slot.load());
    // Four records were made this round, so the three losers must have been destroyed by now.
    EXPECT_EQ(Counted::live.load(), 1);
    // The slot is a raw pointer and frees nothing itself; this also brings live back to 0 for the
    // next round.
    delete slot.load();
  }
  EXPECT_EQ(Counted::made.load(), kThreads * kRounds);
}

TEST(WindowsVersion, FailedMakeInstallsNothingAndTheNextCallTriesAgain) {
  std::atomic<Counted*> slot{nullptr};
  // The return type is spelled out because a body that only throws would deduce void.
  EXPECT_THROW(mirel::PublishOnce(slot, []() -> std::unique_ptr<Counted> { throw std::bad_alloc(); }),
               std::bad_alloc);
  EXPECT_EQ(slot.load(), nullptr);
  Counted& made = mirel::PublishOnce(slot, [] { return std::make_unique<Counted>(); });
  EXPECT_EQ(&made, slot.load());
  EXPECT_EQ(Counted::live.load(), 1);
  delete slot.load();
}

TEST(WindowsVersion, ProcessRecordIsSharedByConcurrentFirstCalls) {
  const mirel::SystemVersionInfo* seen[2] = {nullptr, nullptr};
  // Holds both threads until the other has started, so that their calls overlap.
  std::atomic<int> ready{0};
  std::thread a([&] {
    ++ready;
    while (ready.load() < 2) {
    }
    seen[0] = &mirel::TheSystemVersionInfo();
  });
  std::thread b([&] {
    ++ready;
    while (ready.load() < 2) {
    }
    seen[1] = &mirel::TheSystemVersionInfo();
  });
  a.join();
  b.join();
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[0], &mirel::TheSystemVersionInfo());
}

// The record is made from what the system reports, and made again after a release.
TEST(WindowsVersion, ProcessRecordClassifiesWhatTheSystemReports) {
  SetStandinVersionNumbers({6, 3, 9600});
  mirel::ReleaseSystemVersionInfo();
  EXPECT_EQ(mirel::CurrentWindowsVersion(), WindowsVersion::Win8_1);
  EXPECT_EQ(mirel::TheSystemVersionInfo().build, 9600);
  // New numbers alone change nothing; the record made from 6.3.9600 stays in use.
  SetStandinVersionNumbers(kStandinWindows10);
  EXPECT_EQ(mirel::CurrentWindowsVersion(), WindowsVersion::Win8_1);  // read once until released
  mirel::ReleaseSystemVersionInfo();
  EXPECT_EQ(mirel::CurrentWindowsVersion(), WindowsVersion::Win10Build10586);
}

}  // namespace
