// The stand-in player SDK as MirelPlayer.dll, built as MSVC builds it (clang in
// MSVC mode, no C run-time): the compiler chooses the exported names, the object
// layout and the virtual tables from the module's own sdk/MirelPlayer.h. Every
// call is written to a journal that tests read back through mirel_standin.h; the
// lines are those of the native stand-in.
#define VANTIC_PLAYER_API __declspec(dllexport)
#include "mirel_standin.h"
#include "standin_sdk.h"
#include "standin_throw.h"

using Size = decltype(sizeof 0);

// The few KERNEL32 functions the stand-in needs.
extern "C" {
__declspec(dllimport) void* __stdcall GetProcessHeap();
__declspec(dllimport) void* __stdcall HeapAlloc(void* heap, unsigned long flags, Size size);
__declspec(dllimport) int __stdcall HeapFree(void* heap, unsigned long flags, void* block);
__declspec(dllimport) void __stdcall RaiseException(unsigned long code, unsigned long flags, unsigned long count,
                                                    const Size* arguments);
__declspec(dllimport) void __stdcall Sleep(unsigned long milliseconds);
}

// What the compiler may call for copies and fills.
extern "C" void* memset(void* target, int value, Size size) {
  // Writing through a volatile pointer keeps the compiler from recognising the loop as a fill and
  // replacing it with a call to memset, which here would be this function calling itself without
  // end.
  volatile unsigned char* t = static_cast<unsigned char*>(target);
  while (size--) *t++ = static_cast<unsigned char>(value);
  return target;
}
extern "C" void* memcpy(void* target, const void* source, Size size) {
  // Volatile for the same reason as in memset. Bytes go from the lowest address up, so the two
  // blocks must not overlap.
  volatile unsigned char* t = static_cast<unsigned char*>(target);
  const unsigned char* s = static_cast<const unsigned char*>(source);
  while (size--) *t++ = *s++;
  return target;
}

// Gives null when the heap has no room instead of throwing, so the callers in this file test the
// result before using it. A request for 0 bytes takes 1.
void* operator new(Size size) { return HeapAlloc(GetProcessHeap(), 0, size ? size : 1); }
void operator delete(void* block) noexcept {
  if (block) HeapFree(GetProcessHeap(), 0, block);
}
void operator delete(void* block, Size) noexcept { operator delete(block); }
// The deleting destructor of an over-aligned source calls the aligned form; the
// stand-in never allocates one.
namespace std {
enum class align_val_t : Size {};
}
void operator delete(void* block, Size, std::align_val_t) noexcept { operator delete(block); }
inline void* operator new(Size, void* place) noexcept { return place; }

namespace vantic_player {

namespace {

// The constructor writes these two values at both ends of a source's data and SourceAccess::Check
// compares them later; a difference means something wrote over the object.
constexpr unsigned kFrontGuard = 0x51A7F00Du;
constexpr unsigned kBackGuard = 0xB0A710ADu;
constexpr unsigned long kMisalignedCode = 0x80000002ul;  // EXCEPTION_DATATYPE_MISALIGNMENT

// The log callback as the SDK's header types it: its level an int or the SDK's enum.
template <class>
struct CallbackOf;
// Picks the first parameter type out of setLogCallback's signature, so this file follows whatever
// callback type the header declares.
template <class R, class C, class U>
struct CallbackOf<R(C, U)> {
  using type = C;
};
using LogCallback = CallbackOf<decltype(MirelPlayer::setLogCallback)>::type;
template <class>
struct LevelOf;
// Takes the second parameter of the callback: for void (*)(void*, int, const char*) it yields int.
// Record casts the stored level to this type.
template <class R, class U, class L, class T>
struct LevelOf<R (*)(U, L, T)> {
  using type = L;
};
using CallbackLevel = LevelOf<LogCallback>::type;

Size Length(const char* s) {
  Size n = 0;
  while (s[n]) ++n;
  return n;
}

// A text shorter than the prefix stops at its own terminator and does not match; an empty prefix
// matches every text. The match is by characters, not words: "call 1" also matches "call 10".
bool StartsWith(const char* text, const char* prefix) {
  while (*prefix && *text == *prefix) ++text, ++prefix;
  return *prefix == '\0';
}

// A growing text on the process heap; it keeps its memory when cleared.
class Text {
 public:
  void Clear() {
    size_ = 0;
    if (data_) data_[0] = '\0';
  }
  // When memory runs out the text stays as it was and the chain of calls goes on. s must not point
  // into this same text, because Reserve may free the old block before the copy.
  Text& Add(const char* s, Size n) {
    if (!Reserve(size_ + n + 1)) return *this;
    memcpy(data_ + size_, s, n);
    size_ += n;
    data_[size_] = '\0';
    return *this;
  }
  Text& Add(const char* s) { return Add(s, Length(s)); }
  Text& Add(const Text& t) { return Add(t.Data(), t.size_); }
  Text& AddNumber(unsigned value, unsigned base, int min_digits) {
    char digits[12];
    int n = 0;
    // Digits come out lowest first and are turned round below. The do loop gives zero one digit,
    // and min_digits pads with zeros: 26 in base 16 with 8 digits becomes "0000001a".
    do {
      digits[n++] = "0123456789abcdef"[value % base];
      value /= base;
    } while (value != 0 || n < min_digits);
    char text[12];
    for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
    return Add(text, static_cast<Size>(n));
  }
  const char* Data() const { return data_ ? data_ : ""; }
  void Free() {
    operator delete(data_);
    data_ = nullptr;
    size_ = capacity_ = 0;
  }

 private:
  // want includes the terminator. Capacity starts at 256 and doubles, so a want of 600 gives 1024.
  // On failure the old block and its text are kept.
  bool Reserve(Size want) {
    if (want <= capacity_) return true;
    Size capacity = capacity_ ? capacity_ : 256;
    while (capacity < want) capacity *= 2;
    char* grown = static_cast<char*>(operator new(capacity));
    if (!grown) return false;
    if (data_) memcpy(grown, data_, size_ + 1);
    operator delete(data_);
    data_ = grown;
    capacity_ = capacity;
    return true;
  }

  // Null until the first successful Add, and terminated from then on. size_ leaves the terminator
  // out, while capacity_ counts it.
  char* data_;
  Size size_;
  Size capacity_;
};

// Zero-initialised state: there is no run-time to construct anything.
class SpinLock {
 public:
  // The exchange returns the old value, so 0 means this thread took the lock; otherwise it yields
  // and tries again. The lock is not recursive: a thread that takes it twice spins forever.
  void Lock() {
    while (__atomic_exchange_n(&flag_, 1, __ATOMIC_ACQUIRE) != 0) Sleep(0);
  }
  void Unlock() { __atomic_store_n(&flag_, 0, __ATOMIC_RELEASE); }

 private:
  int flag_;
};

struct Locked {
  explicit Locked(SpinLock& lock) : lock_(lock) { lock_.Lock(); }
  ~Locked() { lock_.Unlock(); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  SpinLock& lock_;
};

struct PlayerCalls {
  MirelPlayer* player;
  Text calls;
};

// Shared by every SDK call and hook. All-zero bytes must remain a valid empty state for each
// member, since no constructor runs for it.
struct State {
  SpinLock lock;
  Text journal;
  Text snapshot;
  Text player_snapshot;
  Text faults;
  Text faults_snapshot;
  PlayerCalls* players;
  Size player_count;
  Size player_capacity;
  bool null_player;
  LogCallback callback;
  void* user_data;
  int level;
  char throw_prefix[64];
  bool armed;
  bool fault;  // raise a plain SEH exception rather than a C++ one
  const void* own_table;
  const void* last_source;
  bool making_reference;
};
State g;

// The caller holds g.lock, and the result is good only while it does, as CreatePlayer may move the
// array. The pointer is compared but never followed, so a foreign address simply gives null.
PlayerCalls* Find(const void* player) {
  if (!player) return nullptr;
  for (Size i = 0; i < g.player_count; ++i) {
    if (g.players[i].player == player) return &g.players[i];
  }
  return nullptr;
}

// Appends line to the journal (and to player's calls), reports it to a connected
// callback, then throws when a failure is armed for it.
void Record(const MirelPlayer* player, const Text& line, bool may_throw = true) {
  // Copied under the lock and used after it is released: the callback may call the SDK again,
  // which would otherwise spin on the lock, and a throw must not leave it held.
  LogCallback callback = nullptr;
  void* user_data = nullptr;
  int level = 0;
  bool fail = false;
  bool fault = false;
  {
    Locked locked(g.lock);
    g.journal.Add(line).Add("\n");
    if (PlayerCalls* p = Find(player)) p->calls.Add(line).Add("\n");
    if (may_throw && g.armed && StartsWith(line.Data(), g.throw_prefix)) {
      // Disarmed under the lock before anything is raised, so just one call fails even when two
      // threads record matching lines together.
      g.armed = false;
      fail = true;
      fault = g.fault;
    }
    callback = g.callback;
    user_data = g.user_data;
    level = g.level;
  }
  // The callback gets the line without its line feed, and gets it before an armed failure is
  // raised.
  if (callback && level != 0) callback(user_data, static_cast<CallbackLevel>(level), line.Data());
  if (fail && fault) RaiseException(MIREL_STANDIN_FAULT_CODE, 1u /* non-continuable */, 0, nullptr);
  if (fail) ThrowStandinFailure("MirelPlayer stand-in failure");
}

// One journal line, freed at the end of the statement that makes it.
struct Line {
  Text text;
  Line() : text() {}
  ~Line() { text.Free(); }
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;
};

void RecordText(const MirelPlayer* player, const char* a, const char* b = nullptr, bool may_throw = true) {
  Line line;
  line.text.Add(a);
  if (b) line.text.Add(b);
  Record(player, line.text, may_throw);
}

const char* TextOrNull(const char* text) { return text ? text : "(null)"; }

// Takes the lock itself, so callers must not hold it. A line reads, for example, "setUrl: foreign
// virtual table".
void AddFault(const char* call, const char* fault) {
  Locked locked(g.lock);
  g.faults.Add(call).Add(": ").Add(fault).Add("\n");
}

}  // namespace

struct SourceAccess {
  // The MSVC layout keeps the virtual table pointer in the first word of the object, which is what
  // this reads.
  static const void* Table(const QRTUrlSource* source) { return *reinterpret_cast<const void* const*>(source); }

  // The tests are independent, so one call can add several lines. A source copied byte by byte
  // still carries the address of the original in constructed_at_ and is reported as moved.
  static void Check(const QRTUrlSource* source, const char* call) {
    if (Table(source) != g.own_table) AddFault(call, "foreign virtual table");
    if (source->constructed_at_ != source) AddFault(call, "moved or never constructed");
    if (source->front_guard_ != kFrontGuard || source->back_guard_ != kBackGuard) {
      AddFault(call, "inline data overwritten");
    }
  }

  // has_url_ tells a null URL from an empty one. The heap copy, when there is one, wins over
  // whatever the inline buffer still holds.
  static const char* Url(const QRTUrlSource* source) {
    if (!source->has_url_) return nullptr;
    return source->long_url_ ? source->long_url_ : source->inline_url_;
  }

  // Makes one source quietly and keeps its table: the SDK's own.
  static void MakeReference() {
    alignas(QRTUrlSource) static unsigned char room[sizeof(QRTUrlSource)];
    // While this is set, the constructor and destructor skip the journal and the checks; own_table
    // is not known yet, and the reference must leave no trace in what tests read.
    g.making_reference = true;
    QRTUrlSource* reference = new (room) QRTUrlSource;
    g.own_table = Table(reference);
    reference->~QRTUrlSource();
    g.making_reference = false;
  }
};

QRTUrlSource::QRTUrlSource()
    : front_guard_(kFrontGuard),
      constructed_at_(this),
      long_url_(nullptr),
      url_length_(0),
      has_url_(false),
#if !defined(MIREL_STANDIN_LAZY_SOURCE)
      inline_url_(),
#endif
      back_guard_(kBackGuard) {
  // A source with stricter alignment behaves as code with aligned vector stores
  // does when its object is not aligned as declared: it faults.
  // (Through a volatile: the compiler takes `this` to be aligned as declared.)
  const volatile Size at = reinterpret_cast<Size>(static_cast<void*>(this));
  // For example, with an alignment of 32 an address ending in 0x10 leaves 16 and raises.
  if (alignof(QRTUrlSource) > 16 && at % alignof(QRTUrlSource) != 0) {
    RaiseException(kMisalignedCode, 1u /* non-continuable */, 0, nullptr);
  }
  if (g.making_reference) return;
  // Comes before the lock because Record takes it. If a failure armed for this line is raised
  // here, last_source keeps its earlier value.
  RecordText(nullptr, "QRTUrlSource()");
  Locked locked(g.lock);
  g.last_source = this;
}

QRTUrlSource::~QRTUrlSource() {
  if (!g.making_reference) {
    SourceAccess::Check(this, "~QRTUrlSource()");
    // may_throw is false because a destructor is implicitly noexcept and an escaping exception
    // would end the process. A failure armed for this line stays armed.
    RecordText(nullptr, "~QRTUrlSource()", nullptr, false);
  }
  operator delete(long_url_);
}

#if !defined(MIREL_STANDIN_WITHOUT_SET_URL)  // a stand-in that lacks an entry
void QRTUrlSource::setUrl(const char* url) {
  SourceAccess::Check(this, "setUrl");
  char* copy = nullptr;
  // Counts the terminator, so "abc" gives 4 and null gives 0; an empty string gives 1 and still
  // counts as a URL.
  const Size size = url ? Length(url) + 1 : 0;
  if (size > sizeof inline_url_) {
    copy = static_cast<char*>(operator new(size));
    if (copy) memcpy(copy, url, size);
  } else if (url) {
    memcpy(inline_url_, url, size);
  }
  operator delete(long_url_);
  long_url_ = copy;
  // If the heap copy could not be made, the source holds no URL, although the journal line below
  // still shows the text that was passed.
  has_url_ = url != nullptr && (size <= sizeof inline_url_ || copy != nullptr);
  url_length_ = static_cast<unsigned>(size);
  RecordText(nullptr, "setUrl ", TextOrNull(url));
}
#endif

MirelPlayer::MirelPlayer() {}
MirelPlayer::~MirelPlayer() {}

MirelPlayer* MirelPlayer::CreatePlayer() {
  // Recorded first, so the journal shows the call even when null is returned.
  RecordText(nullptr, "CreatePlayer");
  Locked locked(g.lock);
  if (g.null_player) return nullptr;
  if (g.player_count == g.player_capacity) {
    const Size capacity = g.player_capacity ? g.player_capacity * 2 : 16;
    PlayerCalls* grown = static_cast<PlayerCalls*>(operator new(capacity * sizeof(PlayerCalls)));
    if (!grown) return nullptr;
    // Zeroed entries are valid empty texts, ready for use without a constructor. The copy below
    // then moves the old entries with the blocks they own, so only the old array is freed.
    memset(grown, 0, capacity * sizeof(PlayerCalls));
    if (g.players) memcpy(grown, g.players, g.player_count * sizeof(PlayerCalls));
    operator delete(g.players);
    g.players = grown;
    g.player_capacity = capacity;
  }
  void* memory = operator new(sizeof(MirelPlayer));
  if (!memory) return nullptr;
  MirelPlayer* player = new (memory) MirelPlayer;
  g.players[g.player_count++].player = player;
  return player;
}

void MirelPlayer::enableLog(_QRTLogLevel level) {
  {
    Locked locked(g.lock);
    // Set before the line is recorded: a call that turns logging on is itself reported to the
    // callback, and one that sets 0 is not.
    g.level = static_cast<int>(level);
  }
  Line line;
  line.text.Add("enableLog ");
  if (static_cast<int>(level) < 0) {
    // Subtracting in unsigned arithmetic gives the magnitude even for the lowest int: -5 gives 5
    // and -2147483648 gives 2147483648.
    line.text.Add("-").AddNumber(0u - static_cast<unsigned>(level), 10, 1);
  } else {
    line.text.AddNumber(static_cast<unsigned>(level), 10, 1);
  }
  Record(nullptr, line.text);
}

void MirelPlayer::setLogCallback(LogCallback callback, void* userData) {
  {
    Locked locked(g.lock);
    // Stored first, so the "setLogCallback" line goes to the new callback, not the one it
    // replaces.
    g.callback = callback;
    g.user_data = userData;
  }
  RecordText(nullptr, "setLogCallback");
}

namespace {

void RecordCall(const MirelPlayer* player, int position) {
  Line line;
  line.text.Add("call ").AddNumber(static_cast<unsigned>(position), 10, 1);
  Record(player, line.text);
}

void RecordCall(const MirelPlayer* player, int position, unsigned value) {
  Line line;
  // Position 13 with value 26 is written as "call 13 0000001a".
  line.text.Add("call ").AddNumber(static_cast<unsigned>(position), 10, 1).Add(" ").AddNumber(value, 16, 8);
  Record(player, line.text);
}

void RecordCall(const MirelPlayer* player, int position, const QRTUrlSource* source) {
  // A null source skips the checks and is written as (null), the same as a source with no URL set.
  if (source) SourceAccess::Check(source, "call 4");
  Line line;
  line.text.Add("call ").AddNumber(static_cast<unsigned>(position), 10, 1).Add(" ");
  line.text.Add(TextOrNull(source ? SourceAccess::Url(source) : nullptr));
  Record(player, line.text);
}

}  // namespace

VANTIC_PLAYER_DEFINE_OPERATIONS()
#if defined(MIREL_STANDIN_EXTRA_VIRTUAL)
void MirelPlayer::opNewer() { RecordText(this, "call newer"); }
#endif

}  // namespace vantic_player

using vantic_player::g;

extern "C" {

int __stdcall MirelStandinEntry(void*, unsigned long reason, void*) {
  // Must run before the first source is checked, since Check compares each table with the one kept
  // here.
  if (reason == 1) vantic_player::SourceAccess::MakeReference();  // process attach
  return 1;
}

const char* MirelStandinJournal(void) {
  vantic_player::Locked locked(g.lock);
  // Returning a copy lets other threads' SDK calls grow and move the journal without disturbing
  // the text the test is reading.
  g.snapshot.Clear();
  g.snapshot.Add(g.journal);
  return g.snapshot.Data();
}

void MirelStandinReset(int nullPlayer) {
  vantic_player::Locked locked(g.lock);
  g.journal.Clear();
  // Players and their entries survive a reset; just their recorded calls are emptied, so pointers
  // made earlier keep working and are still found.
  for (Size i = 0; i < g.player_count; ++i) g.players[i].calls.Clear();
  g.null_player = nullPlayer != 0;
  g.callback = nullptr;
  g.user_data = nullptr;
  g.level = 0;
  g.armed = false;
  g.faults.Clear();
  g.last_source = nullptr;
}

const char* MirelStandinPlayerJournal(const void* player) {
  vantic_player::Locked locked(g.lock);
  g.player_snapshot.Clear();
  if (const vantic_player::PlayerCalls* p = vantic_player::Find(player)) g.player_snapshot.Add(p->calls);
  return g.player_snapshot.Data();
}

namespace {
void Arm(const char* linePrefix, bool fault) {
  vantic_player::Locked locked(g.lock);
  // Disarms first, so a null or too long prefix leaves nothing armed. The longest prefix that fits
  // the 64-byte buffer has 63 characters.
  g.armed = false;
  if (!linePrefix) return;
  const Size n = vantic_player::Length(linePrefix);
  if (n >= sizeof g.throw_prefix) return;
  memcpy(g.throw_prefix, linePrefix, n + 1);
  g.armed = true;
  g.fault = fault;
}
}  // namespace

void MirelStandinThrowOn(const char* linePrefix) { Arm(linePrefix, false); }

void MirelStandinFaultOn(const char* linePrefix) { Arm(linePrefix, true); }

const char* MirelStandinSourceFaults(const void** lastSource) {
  vantic_player::Locked locked(g.lock);
  // The destructor does not clear this address, so it may name a source that is already gone:
  // compare it, don't follow it.
  if (lastSource) *lastSource = g.last_source;
  g.faults_snapshot.Clear();
  g.faults_snapshot.Add(g.faults);
  return g.faults_snapshot.Data();
}

int MirelStandinLiveExceptions(void) { return LiveStandinFailures(); }

}  // extern "C"
