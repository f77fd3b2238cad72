#pragma once
// The player SDK entries the module calls. On 32-bit Windows each is bound by the
// name that MSVC's build of the SDK exports (sdk_entries.txt, made into
// mirel_sdk_names.h by the build), with MSVC's conventions: static members are
// __cdecl, members __thiscall with the object pointer first. Elsewhere (the native
// tests' stand-in) they are the SDK header's own C++ functions.
#include <cstddef>

#include "mirelplayer_wrapper_interface.h"
#include "player/sdk/MirelPlayer.h"
#include "player/sdk_layout.h"

#if defined(_WIN32) && defined(__i386__)
#  include "mirel_sdk_names.h"
#  if defined(__clang__)
#    define MIREL_SDK_LABEL(name) __asm__(name)
#  else
// GCC puts the label into its assembly as written: quoted, '?' and '@' assemble.
#    define MIREL_SDK_LABEL(name) __asm__("\"" name "\"")
#  endif
#  define MIREL_SDK_MEMBER __attribute__((thiscall))

// Calls go through the import library's stubs: a dllimport on such a label does
// not assemble.
extern "C" {
vantic_player::MirelPlayer* MirelSdkCreatePlayer() MIREL_SDK_LABEL(MIREL_SDK_NAME_CreatePlayer);
void MirelSdkEnableLog(vantic_player::_QRTLogLevel level) MIREL_SDK_LABEL(MIREL_SDK_NAME_enableLog);
void MirelSdkSetLogCallback(MirelPlayerLogCallback callback, void* userData)
    MIREL_SDK_LABEL(MIREL_SDK_NAME_setLogCallback);
void MIREL_SDK_MEMBER MirelSdkConstructUrlSource(void* source) MIREL_SDK_LABEL(MIREL_SDK_NAME_UrlSourceConstructor);
void MIREL_SDK_MEMBER MirelSdkDestroyUrlSource(void* source) MIREL_SDK_LABEL(MIREL_SDK_NAME_UrlSourceDestructor);
void MIREL_SDK_MEMBER MirelSdkSetUrl(void* source, const char* url) MIREL_SDK_LABEL(MIREL_SDK_NAME_setUrl);
}

#else
#  include <new>

inline vantic_player::MirelPlayer* MirelSdkCreatePlayer() { return vantic_player::MirelPlayer::CreatePlayer(); }
inline void MirelSdkEnableLog(vantic_player::_QRTLogLevel level) { vantic_player::MirelPlayer::enableLog(level); }
inline void MirelSdkSetLogCallback(MirelPlayerLogCallback callback, void* userData) {
  vantic_player::MirelPlayer::setLogCallback(callback, userData);
}
inline void MirelSdkConstructUrlSource(void* source) { ::new (source) vantic_player::QRTUrlSource(); }
inline void MirelSdkDestroyUrlSource(void* source) {
  static_cast<vantic_player::QRTUrlSource*>(source)->vantic_player::QRTUrlSource::~QRTUrlSource();
}
inline void MirelSdkSetUrl(void* source, const char* url) {
  static_cast<vantic_player::QRTUrlSource*>(source)->setUrl(url);
}
#endif
