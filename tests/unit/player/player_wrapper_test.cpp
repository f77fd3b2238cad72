// The player wrapper against the stand-in SDK. Slots are called by their index in
// the wrapper's virtual table, as a host compiled elsewhere would call them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "alloc_fail.h"
#include "mirel_standin.h"
#include "player/player_factory.h"
#include "player/virtual_call.h"

namespace {

using mirel::CallVirtualAt;

std::string Journal() { return MirelStandinJournal(); }
std::string PlayerJournal(const void* player) { return MirelStandinPlayerJournal(player); }

struct LogSink {
  std::vector<std::pair<int, std::string>> lines;
};

void OnLog(void* userData, int level, const char* message) {
  static_cast<LogSink*>(userData)->lines.emplace_back(level, message);
}

// Wrappers made through Make are destroyed in TearDown unless a test has ended them itself through
// Destroy, so a failed ASSERT leaves none of them behind.
class PlayerWrapperTest : public ::testing::Test {
 protected:
  void SetUp() override { MirelStandinReset(0); }
  void TearDown() override {
    for (MirelPlayerWrapper* w : wrappers_) mirel::DestroyPlayerWrapper(w);
    MirelStandinReset(0);
  }

  // A wrapper with an SDK player, or without one when the factory gives null;
  // the journal starts empty afterwards.
  MirelPlayerWrapper* Make(bool with_player = true) {
    // The argument 1 makes the SDK's factory give null. The second reset restores the normal
    // factory and clears the creation call from the journal, so expectations begin with the test's
    // own calls.
    MirelStandinReset(with_player ? 0 : 1);
    MirelPlayerWrapper* w = mirel::CreatePlayerWrapper();
    if (w) wrappers_.push_back(w);
    MirelStandinReset(0);
    return w;
  }

  // Takes the wrapper off the list first, or TearDown would destroy it again. w must come from
  // Make and still be listed: erasing the end iterator is undefined.
  void Destroy(MirelPlayerWrapper* w) {
    wrappers_.erase(std::find(wrappers_.begin(), wrappers_.end(), w));
    mirel::DestroyPlayerWrapper(w);
  }

 private:
  std::vector<MirelPlayerWrapper*> wrappers_;
};

TEST_F(PlayerWrapperTest, EachSlotReachesItsSdkPositionOrNothingWithoutAPlayer) {
  LogSink sink;
  struct Case {
    const char* name;
    std::function<void(void*)> drive;
    const char* with_player;
    const char* without_player;
  };
  // The position differs from the slot: slot 9 reaches 13, slot 10 reaches 22. Each value carries
  // its slot number in the low byte (0x01020309 for slot 9), so a mixed-up slot or a lost byte
  // shows in the eight hex digits. Without a player the slots here do nothing, except 16, whose
  // logging does not go through the player.
  const Case cases[] = {
      {"slot 1 SetUrl", [](void* w) { CallVirtualAt(w, 1, "rtmp://host/live"); },
       "QRTUrlSource()\nsetUrl rtmp://host/live\ncall 4 rtmp://host/live\n~QRTUrlSource()\n", ""},
      {"slot 1 SetUrl with null passes it on", [](void* w) { CallVirtualAt(w, 1, static_cast<const char*>(nullptr)); },
       "QRTUrlSource()\nsetUrl (null)\ncall 4 (null)\n~QRTUrlSource()\n", ""},
      {"slot 2", [](void* w) { CallVirtualAt(w, 2); }, "call 5\n", ""},
      {"slot 3", [](void* w) { CallVirtualAt(w, 3); }, "call 6\n", ""},
      {"slot 4", [](void* w) { CallVirtualAt(w, 4); }, "call 7\n", ""},
      {"slot 5", [](void* w) { CallVirtualAt(w, 5); }, "call 8\n", ""},
      {"slot 6", [](void* w) { CallVirtualAt(w, 6); }, "call 9\n", ""},
      {"slot 7", [](void* w) { CallVirtualAt(w, 7); }, "call 10\n", ""},
      {"slot 8", [](void* w) { CallVirtualAt(w, 8); }, "call 11\n", ""},
      {"slot 9", [](void* w) { CallVirtualAt(w, 9, 0x01020309u); }, "call 13 01020309\n", ""},
      {"slot 10", [](void* w) { CallVirtualAt(w, 10, 0x0102030au); }, "call 22 0102030a\n", ""},
      {"slot 11", [](void* w) { CallVirtualAt(w, 11, 0x0102030bu); }, "call 32 0102030b\n", ""},
      {"slot 12", [](void* w) { CallVirtualAt(w, 12, 0x0102030cu); }, "call 36 0102030c\n", ""},
      {"slot 13", [](void* w) { CallVirtualAt(w, 13, 0x0102030du); }, "call 38 0102030d\n", ""},
      {"slot 14", [](void* w) { CallVirtualAt(w, 14, 0x0102030eu); }, "call 40 0102030e\n", ""},
      {"slot 16 SetLogCallback", [&sink](void* w) { CallVirtualAt(w, 16, &OnLog, static_cast<void*>(&sink)); },
       "enableLog 24\nsetLogCallback\n", "enableLog 24\nsetLogCallback\n"},
      {"slot 16 with a null callback",
       [](void* w) { CallVirtualAt(w, 16, static_cast<MirelPlayerLogCallback>(nullptr), static_cast<void*>(nullptr)); },
       "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool with_player : {true, false}) {
      SCOPED_TRACE(with_player ? "with a player" : "without a player");
      MirelPlayerWrapper* w = Make(with_player);
      ASSERT_NE(w, nullptr);
      c.drive(w);
      EXPECT_EQ(Journal(), with_player ? c.with_player : c.without_player);
      EXPECT_STREQ(MirelStandinSourceFaults(nullptr), "");
      const std::string player_calls = with_player ? c.with_player : "";
      // rfind from position 0 tests for a prefix. Slot 1 starts with the source's construction and
      // slot 16 with enableLog, so their journals hold more than the player's own calls and are
      // left out here; so are rounds without a player.
      if (player_calls.rfind("call", 0) == 0) {
        EXPECT_EQ(PlayerJournal(w->GetPlayer()), player_calls);
      }
      Destroy(w);
    }
  }
}

// A float's bits through the real 32-bit thiscall are the host tests' part
// (tests/windows/player_wrapper_host.cpp, msvc_host/msvc_host.cpp).
TEST_F(PlayerWrapperTest, ValueSlotsPassTheirBitsUnchanged) {
  const struct {
    const char* name;
    unsigned value;
    const char* hex;
  } values[] = {
      {"all bits set", 0xFFFFFFFFu, "ffffffff"},
      {"one", 1u, "00000001"},
      {"zero", 0u, "00000000"},
      {"high bit alone", 0x80000000u, "80000000"},
  };
  const struct {
    unsigned slot;
    const char* position;
  } slots[] = {{9, "13"}, {10, "22"}, {11, "32"}, {12, "36"}, {13, "38"}, {14, "40"}};
  MirelPlayerWrapper* w = Make();
  for (const auto& v : values) {
    SCOPED_TRACE(v.name);
    MirelStandinReset(0);
    // Built in the same loop as the calls, so the journal must match in order too: the value 1
    // gives "call 13 00000001", then "call 22 00000001" and so on to position 40.
    std::string want;
    for (const auto& s : slots) {
      CallVirtualAt(w, s.slot, v.value);
      want += std::string("call ") + s.position + " " + v.hex + "\n";
    }
    EXPECT_EQ(Journal(), want);
  }
}

TEST_F(PlayerWrapperTest, GetPlayerReturnsTheFactorysPlayerOrNull) {
  // Make would empty the journal and hide the factory call that this test looks for, so the
  // wrapper is created by hand and destroyed by hand below.
  MirelStandinReset(0);
  MirelPlayerWrapper* w = mirel::CreatePlayerWrapper();
  ASSERT_NE(w, nullptr);
  // Creation asks the factory and leaves the SDK's logging alone.
  EXPECT_EQ(Journal(), "CreatePlayer\n");
  vantic_player::MirelPlayer* player = CallVirtualAt<vantic_player::MirelPlayer*>(w, 15);
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(w->GetPlayer(), player);
  CallVirtualAt(w, 2);
  EXPECT_EQ(PlayerJournal(player), "call 5\n");
  mirel::DestroyPlayerWrapper(w);

  EXPECT_EQ(CallVirtualAt<vantic_player::MirelPlayer*>(Make(false), 15), nullptr);
}

TEST_F(PlayerWrapperTest, SeveralWrappersEachDriveTheirOwnPlayer) {
  MirelPlayerWrapper* w[3] = {Make(), Make(), Make()};
  // Taken while all the wrappers exist: the pointers remain the keys to the players' journals
  // after a wrapper is gone.
  const void* players[3] = {w[0]->GetPlayer(), w[1]->GetPlayer(), w[2]->GetPlayer()};
  EXPECT_NE(players[0], players[1]);
  EXPECT_NE(players[1], players[2]);
  EXPECT_NE(players[0], players[2]);
  for (unsigned i = 0; i < 3; ++i) w[i]->Forward13(i);
  w[1]->Forward5();
  EXPECT_EQ(PlayerJournal(players[0]), "call 13 00000000\n");
  EXPECT_EQ(PlayerJournal(players[1]), "call 13 00000001\ncall 5\n");
  EXPECT_EQ(PlayerJournal(players[2]), "call 13 00000002\n");

  MirelStandinReset(0);
  Destroy(w[1]);
  // The middle wrapper's end stops just its own player; the first one hears nothing and still
  // answers calls afterwards.
  EXPECT_EQ(PlayerJournal(players[1]), "call 10\n");
  EXPECT_EQ(PlayerJournal(players[0]), "");
  w[0]->Forward6();
  EXPECT_EQ(PlayerJournal(players[0]), "call 6\n");
}

TEST_F(PlayerWrapperTest, DestructionStopsThePlayerOnceThenTurnsTheLogOff) {
  const struct {
    const char* name;
    bool with_player;
    const char* journal;
  } cases[] = {
      {"with a player", true, "call 10\nenableLog 0\n"},
      {"without a player", false, "enableLog 0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MirelPlayerWrapper* w = Make(c.with_player);
    // Read before Destroy, since the wrapper is freed there. The pointer still finds the player's
    // journal afterwards, which must hold exactly one stop, call 10.
    const void* player = w->GetPlayer();
    Destroy(w);
    EXPECT_EQ(Journal(), c.journal);
    if (player) {
      EXPECT_EQ(PlayerJournal(player), "call 10\n");
    }
  }
}

TEST_F(PlayerWrapperTest, DestroyingNullCallsNothing) {
  mirel::DestroyPlayerWrapper(nullptr);
  EXPECT_EQ(Journal(), "");
}

// Slot 0 has the shape of MSVC's deleting destructor: flags bit 0 asks for the
// memory to be freed, and the entry returns the object's address. A free without
// the bit makes the second call a use after free; no free with it, a leak.
TEST_F(PlayerWrapperTest, SlotZeroFreesOnlyWhenFlagBitZeroIsSet) {
  MirelStandinReset(0);
  MirelPlayerWrapper* w = mirel::CreatePlayerWrapper();
  ASSERT_NE(w, nullptr);
  MirelStandinReset(0);

  // Flags 0 runs the destructor but leaves the memory allocated, so the same address can be passed
  // to slot 0 once more below.
  EXPECT_EQ(CallVirtualAt<void*>(w, 0, 0u), static_cast<void*>(w));
  EXPECT_EQ(Journal(), "call 10\nenableLog 0\n");

  MirelStandinReset(0);
  // The same address again, now with bit 0 set, which frees it. The journal must have no second
  // call 10: the player was already stopped by the first pass.
  EXPECT_EQ(CallVirtualAt<void*>(w, 0, 1u), static_cast<void*>(w));
  EXPECT_EQ(Journal(), "enableLog 0\n");
}

TEST_F(PlayerWrapperTest, SetUrlDestroysTheSourceWhenTheSdkThrows) {
  const struct {
    const char* name;
    const char* failing_call;
    const char* journal;
  } cases[] = {
      {"setUrl throws", "setUrl", "QRTUrlSource()\nsetUrl a.mp4\n~QRTUrlSource()\n"},
      {"the SDK player throws", "call 4", "QRTUrlSource()\nsetUrl a.mp4\ncall 4 a.mp4\n~QRTUrlSource()\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MirelPlayerWrapper* w = Make();
    // The failing call is journalled before it throws. With setUrl failing, call 4 is not reached;
    // in both cases the source's destructor must still run while the exception travels to the
    // caller.
    MirelStandinThrowOn(c.failing_call);
    EXPECT_THROW(w->SetUrl("a.mp4"), std::runtime_error);
    EXPECT_EQ(Journal(), c.journal);
    Destroy(w);
  }
}

TEST_F(PlayerWrapperTest, SetLogCallbackConnectsTheCallbackWithItsUserData) {
  LogSink sink;
  MirelPlayerWrapper* w = Make();
  w->SetLogCallback(&OnLog, &sink);
  w->Forward5();
  Destroy(w);
  // The stand-in reports its calls while the level is not 0; destruction sets 0.
  const std::vector<std::pair<int, std::string>> want{{24, "setLogCallback"}, {24, "call 5"}, {24, "call 10"}};
  // "enableLog 24" is missing because the callback is not yet connected when the level is set, and
  // the closing "enableLog 0" because reporting is off by then. The entries also show that the
  // user data comes back: OnLog stores them through it.
  EXPECT_EQ(sink.lines, want);
}

// The host cannot catch an exception from the module: every failure in creation
// gives null, and no memory is left behind (the leak check runs at exit).
TEST_F(PlayerWrapperTest, CreationFailuresGiveNull) {
  MirelStandinReset(0);
  MirelStandinThrowOn("CreatePlayer");
  EXPECT_EQ(mirel::CreatePlayerWrapper(), nullptr);
  EXPECT_EQ(Journal(), "CreatePlayer\n");

  std::size_t nulls = 0;
  // Fails the first allocation of a creation, then the second and so on, until a run completes.
  // Each run gives null or a wrapper that must work.
  const std::size_t failed_runs = mirel_test::ForEachAllocationFailure([&](std::size_t) {
    MirelPlayerWrapper* w = mirel::CreatePlayerWrapper();
    if (!w) {
      ++nulls;
      return;
    }
    // Disarmed before the checks, because the journal strings and the test framework need the heap
    // themselves.
    mirel_test::FailNthAllocation(0);
    MirelStandinReset(0);
    w->Forward6();
    EXPECT_EQ(Journal(), "call 6\n");
    mirel::DestroyPlayerWrapper(w);
  });
  EXPECT_GE(failed_runs, 2u);  // the wrapper itself and the SDK's player
  EXPECT_GE(nulls, 2u);
}

}  // namespace
