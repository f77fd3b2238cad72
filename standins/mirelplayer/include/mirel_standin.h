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

#if defined(_WIN32)
#  if defined(MIRELPLAYER_SDK_BUILD)
#    define MIRELPLAYER_SDK_API __declspec(dllexport)
#  else
#    define MIRELPLAYER_SDK_API __declspec(dllimport)
#  endif
#else
#  define MIRELPLAYER_SDK_API
#endif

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
 * linePrefix is recorded and then throws (std::runtime_error natively; in the
 * MSVC-built DLL a MirelStandinFailure, an MSVC C++ exception whose throw
 * information the compiler made, see MirelStandinLiveExceptions). Null disarms. */
MIRELPLAYER_SDK_API void MirelStandinThrowOn(const char* linePrefix);

/* As MirelStandinThrowOn, but the MSVC-built DLL raises an SEH exception that is
 * no C++ exception (code MIREL_STANDIN_FAULT_CODE), as a fault in the SDK would.
 * Natively the same as MirelStandinThrowOn. */
#define MIREL_STANDIN_FAULT_CODE 0xE0000001u
MIRELPLAYER_SDK_API void MirelStandinFaultOn(const char* linePrefix);

/* What the SDK saw of the URL sources since the last reset: "" when every call
 * on a source (setUrl, position 4, the destructor) found the object where its
 * constructor made it, carrying the SDK's own virtual table (compared with one
 * the SDK made itself) and with its inline data intact; else one line per fault.
 * *lastSource (when not null) receives the address of the last source made.
 * Valid until the next call of a hook. */
MIRELPLAYER_SDK_API const char* MirelStandinSourceFaults(const void** lastSource);

/* MSVC C++ exceptions the stand-in threw that no handler has destroyed yet
 * (always 0 natively, where the C++ run-time owns them). */
MIRELPLAYER_SDK_API int MirelStandinLiveExceptions(void);

#ifdef __cplusplus
}
#endif

#if defined(_WIN32) && defined(__cplusplus)
/* What the MSVC-built stand-in throws, by MSVC's C++ exception machinery; a host
 * may catch it by reference. Made and destroyed by the stand-in only. */
struct MirelStandinFailure {
  explicit MirelStandinFailure(const char* what);
  MirelStandinFailure(const MirelStandinFailure& other);
  ~MirelStandinFailure();
  MirelStandinFailure& operator=(const MirelStandinFailure&) = delete;
  const char* what;
};
#endif

#endif
