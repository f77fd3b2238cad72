// vantic_player: the classes of the player SDK, MirelPlayer.dll, as far as this
// module uses them. The SDK is built by MSVC; this module reaches these entries
// by the names that build exports (sdk_entries.txt), never through this header's
// own linkage. Whatever else each class holds (the player's virtual operations,
// the source's data) is the SDK's own: an implementation of the SDK puts it in
// through VANTIC_PLAYER_PLAYER_MEMBERS and VANTIC_PLAYER_URL_SOURCE_MEMBERS.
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

namespace vantic_player {

// Process-wide log level; 0 silences the SDK.
enum _QRTLogLevel {
  QRTLogOff = 0,
  QRTLogErrors = 8,
  QRTLogWarnings = 16,
  QRTLogErrorsAndWarnings = 24,
};

class VANTIC_PLAYER_API MirelPlayer {
 public:
  // A new player, or null when the SDK cannot make one.
  static MirelPlayer* CreatePlayer();
  static void enableLog(_QRTLogLevel level);
  // (userData, level, message): reports SDK activity while the level is not 0.
  static void setLogCallback(void (*callback)(void*, int, const char*), void* userData);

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
