/* Test hooks of the stand-in MirelPlayer.dll (C linkage, __cdecl).
 *
 * The journal holds every SDK call since load or the last reset, one line each,
 * in order, each ending in a line feed:
 *   CreatePlayer | enableLog <level in decimal> | setLogCallback |
 *   QRTUrlSource() | setUrl <text> | ~QRTUrlSource() |
 *   call <position> | call <position> <value as 8 lower-case hex digits> |
 *   call 4 <text held by the source>
 * A null text is written as (null). */
#ifndef MIREL_STANDIN_H
#define MIREL_STANDIN_H

#include "MirelPlayer.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The journal. The text stays valid until the next call of a hook. */
MIRELPLAYER_SDK_API const char* MirelStandinJournal(void);

/* Clears the journal and every player's calls, disconnects the log callback and
 * sets the level to 0. While nullPlayer is non-zero, CreatePlayer returns null. */
MIRELPLAYER_SDK_API void MirelStandinReset(int nullPlayer);

/* The "call ..." lines that one player received, or "" for a pointer the SDK did
 * not make. Valid until the next call of a hook. */
MIRELPLAYER_SDK_API const char* MirelStandinPlayerJournal(const void* player);

/* Arms a one-shot failure: the next SDK call whose journal line starts with
 * linePrefix is recorded and then throws std::runtime_error. Null disarms. The
 * exception reaches the caller only where one C++ run-time unwinds both sides
 * (the static native build). */
MIRELPLAYER_SDK_API void MirelStandinThrowOn(const char* linePrefix);

#ifdef __cplusplus
}
#endif

#endif
