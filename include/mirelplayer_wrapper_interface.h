/*
 * The player wrapper that CreateMirelPlayer hands out.
 *
 * The host sees seventeen virtual slots, in this order, whichever compiler built
 * the host or the DLL (on 32-bit Windows every slot is __thiscall):
 *
 *   0 deleting destructor          9 Forward13(value)   -> SDK position 13
 *   1 SetUrl(url)                 10 Forward22(value)   -> SDK position 22
 *   2 Forward5()  -> SDK pos. 5   11 Forward32(value)   -> SDK position 32
 *   3 Forward6()  -> SDK pos. 6   12 Forward36(value)   -> SDK position 36
 *   4 Forward7()  -> SDK pos. 7   13 Forward38(value)   -> SDK position 38
 *   5 Forward8()  -> SDK pos. 8   14 Forward40(value)   -> SDK position 40
 *   6 Forward9()  -> SDK pos. 9   15 GetPlayer()
 *   7 Forward10() -> SDK pos. 10  16 SetLogCallback(callback, userData)
 *   8 Forward11() -> SDK pos. 11
 *
 * ForwardN calls the SDK player's virtual operation at position N of its table;
 * each does nothing when the SDK gave no player. The value of slots 9 to 14
 * reaches the SDK bit for bit: pass an integer, a truth value (0 or 1) or the bit
 * pattern of a float, whatever the SDK operation takes.
 *
 * The wrapper lives on the DLL's heap: free it only with DestoryMirelPlayer.
 */
#ifndef MIRELPLAYER_WRAPPER_INTERFACE_H
#define MIRELPLAYER_WRAPPER_INTERFACE_H

#if defined(_WIN32) && (defined(_M_IX86) || defined(__i386__))
#  define MIRELPLAYER_WRAPPER_THISCALL __thiscall
#  define MIRELPLAYER_WRAPPER_CDECL __cdecl
#else
#  define MIRELPLAYER_WRAPPER_THISCALL
#  define MIRELPLAYER_WRAPPER_CDECL
#endif

namespace vantic_player {
class MirelPlayer;
}

/* The SDK's log callback: (userData, level, message). */
typedef void(MIRELPLAYER_WRAPPER_CDECL* MirelPlayerLogCallback)(void* userData, int level, const char* message);

class MirelPlayerWrapper {
 public:
#if defined(_MSC_VER)
  /* Slot 0: MSVC gives a virtual destructor one entry, the deleting destructor. */
 protected:
  virtual ~MirelPlayerWrapper() {}

 public:
#else
  /* Slot 0. Not a C++ destructor: GCC and Clang outside MSVC mode give a virtual
   * destructor two table entries, which would move every later slot by one for an
   * MSVC host. This one entry has the shape of MSVC's deleting destructor: it
   * destroys the wrapper, frees it when bit 0 of flags is set, and returns this. */
  virtual void* MIRELPLAYER_WRAPPER_THISCALL DeletingDestructor(unsigned int flags) = 0;
#endif
  /* Hands the SDK player a URL source holding url (passed on unchecked). The
   * source is the SDK's vantic_player::QRTUrlSource, made on the wrapper's stack
   * in a room of 4096 bytes aligned to 16 (as this package's DLL is built): an SDK
   * whose QRTUrlSource is larger does not fit; mirelprobe --check-sdk measures an
   * SDK against the room. An exception the SDK throws from setUrl
   * or from the player call (an MSVC C++ exception or any SEH exception) goes on
   * to the caller's handler; the source is destroyed while it unwinds. */
  virtual void MIRELPLAYER_WRAPPER_THISCALL SetUrl(const char* url) = 0;
  virtual void MIRELPLAYER_WRAPPER_THISCALL Forward5() = 0;
  virtual void MIRELPLAYER_WRAPPER_THISCALL Forward6() = 0;
  virtual void MIRELPLAYER_WRAPPER_THISCALL Forward7() = 0;
  virtual void MIRELPLAYER_WRAPPER_THISCALL Forward8() = 0;
  virtual void MIRELPLAYER_WRAPPER_THISCALL Forward9() = 0;
  /* The SDK operation that destroying the wrapper also calls. */
  virtual void MIRELPLAYER_WRAPPER_THISCALL Forward10() = 0;
  virtual void MIRELPLAYER_WRAPPER_THISCALL Forward11() = 0;
  virtual void MIRELPLAYER_WRAPPER_THISCALL Forward13(unsigned int value) = 0;
  virtual void MIRELPLAYER_WRAPPER_THISCALL Forward22(unsigned int value) = 0;
  virtual void MIRELPLAYER_WRAPPER_THISCALL Forward32(unsigned int value) = 0;
  virtual void MIRELPLAYER_WRAPPER_THISCALL Forward36(unsigned int value) = 0;
  virtual void MIRELPLAYER_WRAPPER_THISCALL Forward38(unsigned int value) = 0;
  virtual void MIRELPLAYER_WRAPPER_THISCALL Forward40(unsigned int value) = 0;
  /* The SDK player, or null when the SDK's factory gave none. */
  virtual vantic_player::MirelPlayer* MIRELPLAYER_WRAPPER_THISCALL GetPlayer() = 0;
  /* Sets the SDK's process-wide log level to 24 and connects callback; a null
   * callback changes nothing. */
  virtual void MIRELPLAYER_WRAPPER_THISCALL SetLogCallback(MirelPlayerLogCallback callback, void* userData) = 0;

#if !defined(_MSC_VER)
 protected:
  ~MirelPlayerWrapper() {}
#endif
};

#endif
