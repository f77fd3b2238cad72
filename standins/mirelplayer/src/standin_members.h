#pragma once
// The members a real SDK keeps to itself, for the SDK's MirelPlayer.h to put into
// its classes (standin_sdk.h; for builds against a stand-in, the header its
// vendor would ship). Shared by the MSVC-built DLL and the native library.

// The player operations in virtual-table order: NOARG(n) takes nothing, VALUE(n)
// one 32-bit value, SOURCE(n) a URL source. The player has no other virtual
// function, so operation n sits at table position n.
#define VANTIC_PLAYER_OPERATIONS(NOARG, VALUE, SOURCE)                                          \
  NOARG(0) NOARG(1) NOARG(2) NOARG(3) SOURCE(4) NOARG(5) NOARG(6) NOARG(7) NOARG(8) NOARG(9)    \
  NOARG(10) NOARG(11) NOARG(12) VALUE(13) NOARG(14) NOARG(15) NOARG(16) NOARG(17) NOARG(18)     \
  NOARG(19) NOARG(20) NOARG(21) VALUE(22) NOARG(23) NOARG(24) NOARG(25) NOARG(26) NOARG(27)     \
  NOARG(28) NOARG(29) NOARG(30) NOARG(31) VALUE(32) NOARG(33) NOARG(34) NOARG(35) VALUE(36)     \
  NOARG(37) VALUE(38) NOARG(39) VALUE(40)

// Variants of other shapes: the operations taking a value declared __stdcall (the
// COM habit); one more virtual function before them all (a newer SDK).
#if defined(MIREL_STANDIN_STDCALL_VALUES)
#  define VANTIC_PLAYER_VALUE_CC __stdcall
#else
#  define VANTIC_PLAYER_VALUE_CC
#endif
#if defined(MIREL_STANDIN_EXTRA_VIRTUAL)
#  define VANTIC_PLAYER_DECLARE_NEWER virtual void opNewer();
#else
#  define VANTIC_PLAYER_DECLARE_NEWER
#endif

#define VANTIC_PLAYER_DECLARE_NOARG(n) virtual void op##n();
#define VANTIC_PLAYER_DECLARE_VALUE(n) virtual void VANTIC_PLAYER_VALUE_CC op##n(unsigned int value);
#define VANTIC_PLAYER_DECLARE_SOURCE(n) virtual void op##n(QRTUrlSource* source);

// Every operation records its call; each stand-in supplies RecordCall(player,
// position[, value or source]) and expands this once inside namespace vantic_player.
#define VANTIC_PLAYER_DEFINE_NOARG(n) \
  void MirelPlayer::op##n() { RecordCall(this, n); }
#define VANTIC_PLAYER_DEFINE_VALUE(n) \
  void VANTIC_PLAYER_VALUE_CC MirelPlayer::op##n(unsigned int value) { RecordCall(this, n, value); }
#define VANTIC_PLAYER_DEFINE_SOURCE(n) \
  void MirelPlayer::op##n(QRTUrlSource* source) { RecordCall(this, n, source); }
#define VANTIC_PLAYER_DEFINE_OPERATIONS() \
  VANTIC_PLAYER_OPERATIONS(VANTIC_PLAYER_DEFINE_NOARG, VANTIC_PLAYER_DEFINE_VALUE, VANTIC_PLAYER_DEFINE_SOURCE)

namespace vantic_player {
class QRTUrlSource;
class StandinState;
struct SourceAccess;
}  // namespace vantic_player

// The SDK keeps every player it makes until it is unloaded; operation 10 stops a
// player but leaves it usable, so callers never delete one.
#define VANTIC_PLAYER_PLAYER_MEMBERS                                                                    \
  MirelPlayer(const MirelPlayer&) = delete;                                                             \
  MirelPlayer& operator=(const MirelPlayer&) = delete;                                                  \
  VANTIC_PLAYER_DECLARE_NEWER                                                                           \
  VANTIC_PLAYER_OPERATIONS(VANTIC_PLAYER_DECLARE_NOARG, VANTIC_PLAYER_DECLARE_VALUE,                    \
                           VANTIC_PLAYER_DECLARE_SOURCE)                                                \
                                                                                                        \
 private:                                                                                               \
  friend class StandinState;                                                                            \
  MirelPlayer();                                                                                        \
  ~MirelPlayer();

// Bytes of text a source holds in itself; longer URLs go to the heap. A variant
// sets more to make a larger source.
#ifndef VANTIC_PLAYER_INLINE_URL_BYTES
#  define VANTIC_PLAYER_INLINE_URL_BYTES 400
#endif

// The alignment the source's text asks for; a variant asks for more.
#ifndef VANTIC_PLAYER_URL_ALIGNMENT
#  define VANTIC_PLAYER_URL_ALIGNMENT 1
#endif

// Real inline data that the constructor fills, so that a caller who reserves too
// little room for the object overwrites its own memory; the guards and the
// constructed-at address let every later call check the object. A lazy variant
// (MIREL_STANDIN_LAZY_SOURCE) keeps its guards before the text and leaves the text
// to setUrl.
#if defined(MIREL_STANDIN_LAZY_SOURCE)
#  define VANTIC_PLAYER_GUARD_BEFORE_TEXT unsigned int back_guard_;
#  define VANTIC_PLAYER_GUARD_AFTER_TEXT
#else
#  define VANTIC_PLAYER_GUARD_BEFORE_TEXT
#  define VANTIC_PLAYER_GUARD_AFTER_TEXT unsigned int back_guard_;
#endif
#define VANTIC_PLAYER_URL_SOURCE_MEMBERS                                                \
  QRTUrlSource(const QRTUrlSource&) = delete;                                           \
  QRTUrlSource& operator=(const QRTUrlSource&) = delete;                                \
                                                                                        \
 private:                                                                               \
  friend struct SourceAccess;                                                           \
  unsigned int front_guard_;                                                            \
  const void* constructed_at_;                                                          \
  char* long_url_;                                                                      \
  unsigned int url_length_;                                                             \
  bool has_url_;                                                                        \
  VANTIC_PLAYER_GUARD_BEFORE_TEXT                                                       \
  alignas(VANTIC_PLAYER_URL_ALIGNMENT) char inline_url_[VANTIC_PLAYER_INLINE_URL_BYTES]; \
  VANTIC_PLAYER_GUARD_AFTER_TEXT
