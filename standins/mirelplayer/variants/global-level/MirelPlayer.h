// A variant of the SDK's header for a second stand-in: _QRTLogLevel at global
// scope, and the log callback's level typed with it, so the SDK exports other
// spellings of enableLog and setLogCallback. Otherwise the module's sdk/MirelPlayer.h.
#pragma once

#ifndef VANTIC_PLAYER_API
#  define VANTIC_PLAYER_API
#endif
#ifndef VANTIC_PLAYER_PLAYER_MEMBERS
#  define VANTIC_PLAYER_PLAYER_MEMBERS
#endif
#ifndef VANTIC_PLAYER_URL_SOURCE_MEMBERS
#  define VANTIC_PLAYER_URL_SOURCE_MEMBERS
#endif

enum _QRTLogLevel {
  QRTLogOff = 0,
  QRTLogErrors = 8,
  QRTLogWarnings = 16,
  QRTLogErrorsAndWarnings = 24,
};

namespace vantic_player {

class VANTIC_PLAYER_API MirelPlayer {
 public:
  // A new player, or null when the SDK cannot make one.
  static MirelPlayer* CreatePlayer();
  static void enableLog(_QRTLogLevel level);
  // (userData, level, message): reports SDK activity while the level is not 0.
  static void setLogCallback(void (*callback)(void*, _QRTLogLevel, const char*), void* userData);

  VANTIC_PLAYER_PLAYER_MEMBERS
};

// A media source naming a URL; a player reads it during the call that receives it.
class VANTIC_PLAYER_API QRTUrlSource {
 public:
  QRTUrlSource();
  virtual ~QRTUrlSource();
  void setUrl(const char* url);

  VANTIC_PLAYER_URL_SOURCE_MEMBERS
};

}  // namespace vantic_player
