// The stand-in player SDK of the native build (a static library for the unit
// tests): every call is written to a journal that tests read back through the C
// hooks of mirel_standin.h. The MSVC-built MirelPlayer.dll keeps the same journal.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "mirel_standin.h"
#include "standin_sdk.h"

namespace vantic_player {

namespace {

// std::mutex is missing from the win32 thread model of the cross compiler; the
// critical sections here are a few string appends.
class SpinLock {
 public:
  // Spins until the flag was found clear; acquire here pairs with release in unlock, so a holder
  // sees the writes of the one before. A thread that locks twice spins forever.
  void lock() noexcept {
    while (flag_.test_and_set(std::memory_order_acquire)) {
    }
  }
  void unlock() noexcept { flag_.clear(std::memory_order_release); }

 private:
  std::atomic_flag flag_ = ATOMIC_FLAG_INIT;
};

class Guard {
 public:
  explicit Guard(SpinLock& lock) noexcept : lock_(lock) { lock_.lock(); }
  ~Guard() { lock_.unlock(); }
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;

 private:
  SpinLock& lock_;
};

using QRTLogCallback = void (*)(void* userData, int level, const char* message);

const char* TextOrNull(const char* text) { return text ? text : "(null)"; }

constexpr unsigned kFrontGuard = 0x51A7F00Du;
constexpr unsigned kBackGuard = 0xB0A710ADu;

}  // namespace

// Holds the state all SDK calls and test hooks share, under one lock. Record takes that lock
// itself, so methods that journal a call must let go of it first.
class StandinState {
 public:
  static StandinState& Get() {
    static StandinState state;
    return state;
  }

  ~StandinState() {
    // A player holds nothing to destroy (and has no virtual destructor to call):
    // its memory is all there is.
    for (PlayerCalls& p : players_) ::operator delete(static_cast<void*>(p.player));
  }

  // Appends line to the journal (and to player's calls), reports it to a
  // connected callback, then throws when a failure is armed for it.
  void Record(const MirelPlayer* player, const std::string& line, bool may_throw) {
    // Copied under the lock and used after its release, so a callback may call back into the SDK
    // without spinning on a lock its own thread holds.
    QRTLogCallback callback = nullptr;
    void* user_data = nullptr;
    int level = 0;
    bool fail = false;
    {
      Guard guard(lock_);
      journal_.append(line).push_back('\n');
      if (PlayerCalls* p = Find(player)) p->calls.append(line).push_back('\n');
      // A prefix test: "call 1" also matches "call 10", and an empty prefix matches the next line
      // that may throw. Disarming makes the failure fire once; the line is already in the journal
      // by then.
      if (may_throw && armed_ && line.compare(0, throw_prefix_.size(), throw_prefix_) == 0) {
        armed_ = false;
        fail = true;
      }
      callback = callback_;
      user_data = user_data_;
      level = level_;
    }
    if (callback && level != 0) callback(user_data, level, line.c_str());
    if (fail) throw std::runtime_error("MirelPlayer stand-in failure at " + line);
  }

  MirelPlayer* Create() {
    Record(nullptr, "CreatePlayer", true);
    {
      Guard guard(lock_);
      if (null_player_) return nullptr;
    }
    Guard guard(lock_);
    // Growing the list before allocating means a failed allocation in either step leaves no player
    // outside the list.
    players_.reserve(players_.size() + 1);
    MirelPlayer* player = new MirelPlayer;
    players_.push_back(PlayerCalls{player, std::string()});  // no throw: room reserved
    return player;
  }

  void SetLevel(int level) {
    {
      Guard guard(lock_);
      // Stored before the call is recorded, so the new level already governs this line: with a
      // callback set, "enableLog 8" is reported and "enableLog 0" is not.
      level_ = level;
    }
    Record(nullptr, "enableLog " + std::to_string(level), true);
  }

  void SetCallback(QRTLogCallback callback, void* user_data) {
    {
      Guard guard(lock_);
      callback_ = callback;
      user_data_ = user_data;
    }
    Record(nullptr, "setLogCallback", true);
  }

  // Players stay listed, since callers may still hold them; only their recorded calls go. The
  // snapshots stay too, so text handed out earlier remains readable.
  void Reset(bool null_player) noexcept {
    Guard guard(lock_);
    journal_.clear();
    for (PlayerCalls& p : players_) p.calls.clear();
    null_player_ = null_player;
    callback_ = nullptr;
    user_data_ = nullptr;
    level_ = 0;
    armed_ = false;
    source_faults_.clear();
    last_source_ = nullptr;
  }

  void AddSourceFault(const std::string& fault) {
    Guard guard(lock_);
    source_faults_.append(fault).push_back('\n');
  }

  void SetLastSource(const void* source) {
    Guard guard(lock_);
    last_source_ = source;
  }

  const char* SourceFaults(const void** last_source) {
    Guard guard(lock_);
    // Written before the copy that can run out of memory, so the caller gets the address even
    // then. The source may already be destroyed: compare the address, don't read through it.
    if (last_source) *last_source = last_source_;
    faults_snapshot_ = source_faults_;
    return faults_snapshot_.c_str();
  }

  void ThrowOn(const char* prefix) {
    Guard guard(lock_);
    // Disarming first means that a failed copy of the prefix leaves nothing armed; a null prefix
    // just disarms.
    armed_ = false;
    if (!prefix) return;
    throw_prefix_ = prefix;
    armed_ = true;
  }

  // Returns a copy, so calls recorded later don't disturb the text; it holds until the next
  // Journal call.
  const char* Journal() {
    Guard guard(lock_);
    journal_snapshot_ = journal_;
    return journal_snapshot_.c_str();
  }

  // A null or unknown player gives empty text, the same as a player with no calls. The next query,
  // even for another player, replaces the text.
  const char* PlayerJournal(const void* player) {
    Guard guard(lock_);
    const PlayerCalls* p = Find(player);
    player_snapshot_ = p ? p->calls : std::string();
    return player_snapshot_.c_str();
  }

 private:
  struct PlayerCalls {
    MirelPlayer* player;
    std::string calls;
  };

  // Call with the lock held and drop the result before releasing it: adding a player can move the
  // entries.
  PlayerCalls* Find(const void* player) {
    if (!player) return nullptr;
    for (PlayerCalls& p : players_) {
      if (p.player == player) return &p;
    }
    return nullptr;
  }

  SpinLock lock_;
  std::string journal_;
  std::string journal_snapshot_;
  std::string player_snapshot_;
  std::vector<PlayerCalls> players_;
  bool null_player_ = false;
  QRTLogCallback callback_ = nullptr;
  void* user_data_ = nullptr;
  int level_ = 0;
  std::string throw_prefix_;
  bool armed_ = false;
  std::string source_faults_;
  std::string faults_snapshot_;
  const void* last_source_ = nullptr;
};

struct SourceAccess {
  // Relies on the virtual table pointer being the object's first word, as the MSVC and Itanium
  // ABIs lay out this class.
  static const void* Table(const QRTUrlSource* source) {
    const void* table = nullptr;
    std::memcpy(&table, static_cast<const void*>(source), sizeof table);
    return table;
  }

  // The table of a source this SDK made itself, quietly.
  static const void* OwnTable() {
    static const void* const table = [] {
      // Keeps the reference object out of the journal, and keeps its destructor from calling
      // Check, which would re-enter OwnTable while this static is still being initialised.
      making_reference = true;
      alignas(QRTUrlSource) unsigned char room[sizeof(QRTUrlSource)];
      const QRTUrlSource* reference = ::new (room) QRTUrlSource;
      const void* own = Table(reference);
      reference->~QRTUrlSource();
      making_reference = false;
      return own;
    }();
    return table;
  }

  static inline bool making_reference = false;

  // Gathers all the problems into one line, such as "setUrl: inline data overwritten", and lets
  // the call go on. A bytewise copy shows up because it still carries the address of the original.
  static void Check(const QRTUrlSource* source, const char* call) {
    std::string fault;
    if (Table(source) != OwnTable()) fault += " foreign virtual table";
    if (source->constructed_at_ != source) fault += " moved or never constructed";
    if (source->front_guard_ != kFrontGuard || source->back_guard_ != kBackGuard) fault += " inline data overwritten";
    if (!fault.empty()) StandinState::Get().AddSourceFault(std::string(call) + ":" + fault);
  }

  static const char* Url(const QRTUrlSource* source) {
    if (!source->has_url_) return nullptr;
    return source->long_url_ ? source->long_url_ : source->inline_url_;
  }
};

namespace {

void Record(const MirelPlayer* player, const std::string& line) { StandinState::Get().Record(player, line, true); }

void RecordCall(const MirelPlayer* player, int position) { Record(player, "call " + std::to_string(position)); }

// Pads the value to eight hex digits: 24 at position 13 is recorded as "call 13 00000018".
void RecordCall(const MirelPlayer* player, int position, unsigned int value) {
  char hex[16];
  std::snprintf(hex, sizeof hex, " %08x", static_cast<unsigned>(value));
  Record(player, "call " + std::to_string(position) + hex);
}

// The fixed "call 4" fits because operation 4 is the only one taking a source. A null source and a
// source without a URL both record "call 4 (null)".
void RecordCall(const MirelPlayer* player, int position, const QRTUrlSource* source) {
  if (source) SourceAccess::Check(source, "call 4");
  Record(player, "call " + std::to_string(position) + " " + TextOrNull(source ? SourceAccess::Url(source) : nullptr));
}

}  // namespace

QRTUrlSource::QRTUrlSource()
    : front_guard_(kFrontGuard),
      constructed_at_(this),
      long_url_(nullptr),
      url_length_(0),
      has_url_(false),
      inline_url_(),
      back_guard_(kBackGuard) {
  if (SourceAccess::making_reference) return;
  Record(nullptr, "QRTUrlSource()");
  // Comes after Record, so a constructor that throws there leaves the previous address in place.
  StandinState::Get().SetLastSource(this);
}

QRTUrlSource::~QRTUrlSource() {
  if (!SourceAccess::making_reference) {
    try {
      SourceAccess::Check(this, "~QRTUrlSource()");
      // Passing false leaves an armed failure waiting for a later line, even if its prefix matches
      // this one.
      StandinState::Get().Record(nullptr, "~QRTUrlSource()", false);
    } catch (...) {
      // Out of memory while destroying: the line is lost, the object is not.
    }
  }
  delete[] long_url_;
}

void QRTUrlSource::setUrl(const char* url) {
  SourceAccess::Check(this, "setUrl");
  char* copy = nullptr;
  // Counts the terminator: with 400 inline bytes, 399 characters fit inline and 400 go to the
  // heap. Null gives 0.
  const std::size_t size = url ? std::strlen(url) + 1 : 0;
  if (size > sizeof inline_url_) {
    copy = new char[size];
    std::memcpy(copy, url, size);
  } else if (url) {
    std::memcpy(inline_url_, url, size);
  }
  // The old text is freed only after the new copy exists, so a failed allocation keeps the
  // previous URL.
  delete[] long_url_;
  long_url_ = copy;
  has_url_ = url != nullptr;
  url_length_ = static_cast<unsigned>(size);
  // Recorded last: a failure armed for "setUrl" throws with the new URL already stored.
  Record(nullptr, std::string("setUrl ") + TextOrNull(url));
}

MirelPlayer::MirelPlayer() = default;
MirelPlayer::~MirelPlayer() = default;

MirelPlayer* MirelPlayer::CreatePlayer() { return StandinState::Get().Create(); }

void MirelPlayer::enableLog(_QRTLogLevel level) { StandinState::Get().SetLevel(static_cast<int>(level)); }

void MirelPlayer::setLogCallback(QRTLogCallback callback, void* userData) {
  StandinState::Get().SetCallback(callback, userData);
}

// Expands to the bodies of op0 to op40, each calling the RecordCall overload for its argument, so
// it must follow those overloads.
VANTIC_PLAYER_DEFINE_OPERATIONS()

}  // namespace vantic_player

extern "C" {

// Exceptions must not cross the C boundary, so running out of memory reads like an empty journal.
const char* MirelStandinJournal(void) {
  try {
    return vantic_player::StandinState::Get().Journal();
  } catch (...) {
    return "";
  }
}

void MirelStandinReset(int nullPlayer) { vantic_player::StandinState::Get().Reset(nullPlayer != 0); }

const char* MirelStandinPlayerJournal(const void* player) {
  try {
    return vantic_player::StandinState::Get().PlayerJournal(player);
  } catch (...) {
    return "";
  }
}

const char* MirelStandinSourceFaults(const void** lastSource) {
  try {
    return vantic_player::StandinState::Get().SourceFaults(lastSource);
  } catch (...) {
    // Not empty, so a test that expects no faults can't pass on a failed copy.
    return "out of memory";
  }
}

// This build keeps no count of live exceptions, so the answer is constant.
int MirelStandinLiveExceptions(void) { return 0; }

// A fault here is the same C++ throw, sharing the one armed prefix: a later call to either hook
// replaces the earlier one.
void MirelStandinFaultOn(const char* linePrefix) { MirelStandinThrowOn(linePrefix); }

void MirelStandinThrowOn(const char* linePrefix) {
  try {
    vantic_player::StandinState::Get().ThrowOn(linePrefix);
  } catch (...) {
    // Out of memory: stays disarmed.
  }
}

}  // extern "C"
