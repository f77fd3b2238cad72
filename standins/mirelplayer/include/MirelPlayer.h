// vantic_player: the player SDK classes that MirelPlayer.dll exports.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#  if defined(MIRELPLAYER_SDK_BUILD)
#    define MIRELPLAYER_SDK_API __declspec(dllexport)
#  else
#    define MIRELPLAYER_SDK_API __declspec(dllimport)
#  endif
#else
#  define MIRELPLAYER_SDK_API
#endif

namespace vantic_player {

// Process-wide log level; 0 silences the SDK.
enum _QRTLogLevel : int {
  QRTLogOff = 0,
  QRTLogErrors = 8,
  QRTLogWarnings = 16,
  QRTLogErrorsAndWarnings = 24,
};

// (userData, level, message); message is valid for the duration of the call.
typedef void (*QRTLogCallback)(void* userData, int level, const char* message);

// A media source naming a URL; the player reads it during the call that receives it.
class MIRELPLAYER_SDK_API QRTUrlSource {
 public:
  QRTUrlSource();
  virtual ~QRTUrlSource();
  QRTUrlSource(const QRTUrlSource&) = delete;
  QRTUrlSource& operator=(const QRTUrlSource&) = delete;

  // Keeps a copy of url; null clears it.
  void setUrl(const char* url);
  // The copy, or null when none is set.
  const char* url() const;

 private:
  char* url_;
};

// The player operations in virtual-table order: NOARG(n) takes nothing, VALUE(n)
// one 32-bit value, SOURCE(n) a URL source. Every entry is an ordinary virtual
// (no virtual destructor), so entry n sits at table position n under every C++
// ABI the SDK is built with.
#define VANTIC_PLAYER_OPERATIONS(NOARG, VALUE, SOURCE)                                          \
  NOARG(0) NOARG(1) NOARG(2) NOARG(3) SOURCE(4) NOARG(5) NOARG(6) NOARG(7) NOARG(8) NOARG(9)    \
  NOARG(10) NOARG(11) NOARG(12) VALUE(13) NOARG(14) NOARG(15) NOARG(16) NOARG(17) NOARG(18)     \
  NOARG(19) NOARG(20) NOARG(21) VALUE(22) NOARG(23) NOARG(24) NOARG(25) NOARG(26) NOARG(27)     \
  NOARG(28) NOARG(29) NOARG(30) NOARG(31) VALUE(32) NOARG(33) NOARG(34) NOARG(35) VALUE(36)     \
  NOARG(37) VALUE(38) NOARG(39) VALUE(40)

#define VANTIC_PLAYER_DECLARE_NOARG(n) virtual void op##n();
#define VANTIC_PLAYER_DECLARE_VALUE(n) virtual void op##n(std::uint32_t value);
#define VANTIC_PLAYER_DECLARE_SOURCE(n) virtual void op##n(QRTUrlSource* source);

class StandinState;

// The SDK keeps every player it makes until it is unloaded; operation 10 stops a
// player but leaves it usable, so callers never delete one.
class MIRELPLAYER_SDK_API MirelPlayer final {
 public:
  // A new player, or null when the SDK cannot make one.
  static MirelPlayer* CreatePlayer();
  static void enableLog(_QRTLogLevel level);
  // Reports SDK activity to callback while the log level is not 0.
  static void setLogCallback(QRTLogCallback callback, void* userData);

  MirelPlayer(const MirelPlayer&) = delete;
  MirelPlayer& operator=(const MirelPlayer&) = delete;

  VANTIC_PLAYER_OPERATIONS(VANTIC_PLAYER_DECLARE_NOARG, VANTIC_PLAYER_DECLARE_VALUE, VANTIC_PLAYER_DECLARE_SOURCE)

 private:
  friend class StandinState;
  MirelPlayer();
  ~MirelPlayer();
};

#undef VANTIC_PLAYER_DECLARE_NOARG
#undef VANTIC_PLAYER_DECLARE_VALUE
#undef VANTIC_PLAYER_DECLARE_SOURCE

}  // namespace vantic_player
