/*
 * mirelplayer_wrapper.dll: the host's view of the module.
 *
 * A 32-bit Windows DLL that sits beside the player SDK (MirelPlayer.dll). Every
 * export uses the C calling convention (__cdecl) and C linkage, with the
 * undecorated names and ordinals of the module's .def file:
 *
 *   1 CreateMirelPlayer   2 DestoryMirelPlayer   3 GetDiscreteGraphicsInfo
 *   4 GetHandleVerifier   5 UpdateUnsupportVGA
 *
 * No export throws, and no export reports an error code: results are truth
 * values, pointers, out-flags and caller-owned buffers.
 *
 * From C every export is callable, but the wrapper CreateMirelPlayer returns is a
 * C++ object (mirelplayer_wrapper_interface.h): C code can make and destroy one,
 * and needs C++ to drive it.
 */
#ifndef MIRELPLAYER_WRAPPER_H
#define MIRELPLAYER_WRAPPER_H

/* MIRELPLAYER_WRAPPER_VERSION_MAJOR, _MINOR, _PATCH and _STRING. */
#include "mirelplayer_wrapper_version.h"

#if defined(_WIN32)
#  if defined(MIRELPLAYER_WRAPPER_BUILD)
#    define MIRELPLAYER_WRAPPER_API
#  else
#    define MIRELPLAYER_WRAPPER_API __declspec(dllimport)
#  endif
#  define MIRELPLAYER_WRAPPER_CALL __cdecl
#else
#  define MIRELPLAYER_WRAPPER_API
#  define MIRELPLAYER_WRAPPER_CALL
#endif

#ifdef __cplusplus
#  include "mirelplayer_wrapper_interface.h"
typedef bool MirelBool;
extern "C" {
#else
#  include <stdbool.h>
typedef struct MirelPlayerWrapper MirelPlayerWrapper;
typedef bool MirelBool;
#endif

/* Makes a player wrapper around a new SDK player object. When the SDK's factory
 * gives no player the wrapper is made anyway: its forwarding slots do nothing and
 * GetPlayer gives null. Returns null only when memory runs out or the SDK's
 * factory throws a C++ exception (MSVC's: SEH code 0xE06D7363), which is then
 * destroyed here. Any other SEH exception from the factory (an access violation,
 * say) goes on to the caller's handlers; the wrapper's memory is freed on the way.
 * The wrapper lives on the DLL's heap: free it only through DestoryMirelPlayer,
 * never with delete or free. */
MIRELPLAYER_WRAPPER_API MirelPlayerWrapper* MIRELPLAYER_WRAPPER_CALL CreateMirelPlayer(void);

/* Destroys a wrapper made by CreateMirelPlayer (the name is spelled "Destory"):
 * stops its SDK player (SDK position 10), sets the SDK's process-wide log level
 * to 0 and frees the wrapper. Null does nothing. The wrapper must not be in use
 * on another thread. */
MIRELPLAYER_WRAPPER_API void MIRELPLAYER_WRAPPER_CALL DestoryMirelPlayer(MirelPlayerWrapper* wrapper);

/* Assesses the first graphics adapter.
 * Returns true when the first adapter's name belongs to a discrete GPU family
 * (AMD/Radeon, NVIDIA/GeForce).
 * *unsupportedOut: set to false on entry, then true when the graphics should be
 * treated as unsupported: the software render adapter first, a first name that
 * starts with "microsoft", no adapter (or none whose description reads), an
 * error while enumerating (the name is then "<unknown>"), or an adapter name
 * containing a keyword of the unsupported list. When DXGI's factory cannot be
 * made at all, the call returns false and leaves the flag false and nameOut
 * untouched; with a zero-filled nameOut, an empty name beside a false flag tells
 * this case apart (debug.log names the error).
 * nameOut: receives at most 500 bytes, the first adapter's name lower-cased in
 * UTF-8, with no terminator; pass a zero-filled buffer of at least 501 bytes for
 * a terminated text. Either pointer may be null to skip that output. */
MIRELPLAYER_WRAPPER_API MirelBool MIRELPLAYER_WRAPPER_CALL GetDiscreteGraphicsInfo(char* nameOut, MirelBool* unsupportedOut);

/* Always null: the module installs no handle verifier. */
MIRELPLAYER_WRAPPER_API void* MIRELPLAYER_WRAPPER_CALL GetHandleVerifier(void);

/* Replaces the unsupported-adapter keyword list with the strings of a JSON array
 * (UTF-8, NUL-terminated). An array of at least one element replaces the list,
 * one entry per element (a non-string element gives an empty entry, which
 * matches every adapter). Anything else (null, invalid JSON, a non-array, an
 * empty array) leaves the list unchanged. Nothing is reported. The text is read,
 * never kept. */
MIRELPLAYER_WRAPPER_API void MIRELPLAYER_WRAPPER_CALL UpdateUnsupportVGA(const char* json);

#ifdef __cplusplus
}
#endif

#endif
