// A variant of the SDK's header whose QRTUrlSource holds a member of a C++ standard
// library type: its size is that of the library the SDK was built with (MSVC's),
// which configure on the build host cannot know. Otherwise the windows-headers
// variant.
#pragma once

#include <windows.h>

#include <string>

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

typedef DWORD QRTFlags;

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
  std::string title_;
};

// The SDK's version, for a host's about box.
inline std::string QRTVersionText() { return std::string("mirel stand-in 1.0"); }

}  // namespace vantic_player
