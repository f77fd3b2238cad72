// The player SDK's MirelPlayer.h held against what mirelplayer_wrapper.dll calls,
// by the host's own compiler (MSVC or clang-cl, 32-bit x86):
//
//   cl /nologo /std:c++17 /I <the SDK's include folder> /I . mirel_sdk_check.cpp
//   mirel_sdk_check.exe
//
// It does not compile when the header's QRTUrlSource does not fit the room SetUrl
// reserves for it or needs a stricter alignment, when a static entry is not what
// the wrapper calls, or when an operation named in mirel_sdk_check_names.h (the
// header's names for the positions the wrapper calls, one
// MIREL_SDK_CHECK_OPERATION(position, name) each) takes other arguments, another
// calling convention or a result the wrapper's call cannot leave behind; each
// error names the member. Run, it prints the source's layout and the table
// position each named operation has in this compiler's build, and exits 1 when a
// position is not the one the wrapper calls.
#if !defined(_M_IX86) && !defined(__i386__)
#  error "build the check for 32-bit x86: mirelplayer_wrapper.dll is a 32-bit DLL"
#endif

// The SDK's header first, as it comes: it may include <windows.h> its own way.
#include "MirelPlayer.h"

#include <windows.h>

#include "mirel_sdk_operations.h"
#include "mirel_sdk_room.h"

namespace mirel_check {

template <class T, class U>
struct Same {
  static constexpr bool value = false;
};
template <class T>
struct Same<T, T> {
  static constexpr bool value = true;
};

// How a value travels in a 32-bit call: 0 nothing, 1 one 32-bit word (integer,
// truth value, enumeration, pointer, reference), 2 a float, 3 a wider integer,
// 4 a class or union by value, 5 a double.
template <class T>
struct Kind {
  static constexpr int value = __is_class(T) || __is_union(T) ? 4 : sizeof(T) <= 4 ? 1 : 3;
};
template <>
struct Kind<void> {
  static constexpr int value = 0;
};
template <class T>
struct Kind<T&> {
  static constexpr int value = 1;
};
template <>
struct Kind<float> {
  static constexpr int value = 2;
};
template <>
struct Kind<double> {
  static constexpr int value = 5;
};
template <>
struct Kind<long double> {
  static constexpr int value = 5;
};
template <class T>
struct Kind<const T> : Kind<T> {};

template <class T>
struct IsSource {
  static constexpr bool value = false;
};
template <>
struct IsSource<vantic_player::QRTUrlSource*> {
  static constexpr bool value = true;
};
template <>
struct IsSource<const vantic_player::QRTUrlSource*> {
  static constexpr bool value = true;
};
template <>
struct IsSource<vantic_player::QRTUrlSource&> {
  static constexpr bool value = true;
};
template <>
struct IsSource<const vantic_player::QRTUrlSource&> {
  static constexpr bool value = true;
};
template <class T>
struct IsSource<T* const> : IsSource<T*> {};

enum Convention { kThiscall = 1, kStdcall, kCdecl, kFastcall };

template <class... A>
struct Params {
  static constexpr int count = sizeof...(A);
  static constexpr int kind = 0;
  static constexpr bool source = false;
};
template <class A>
struct Params<A> {
  static constexpr int count = 1;
  static constexpr int kind = Kind<A>::value;
  static constexpr bool source = IsSource<A>::value;
};

template <int C, class R, class... A>
struct Signature {
  static constexpr int convention = C;
  static constexpr int result = Kind<R>::value;
  using Takes = Params<A...>;
};

#define MIREL_CHECK_MEMBER_OF(cc, n)                                                        \
  template <class R, class C, class... A>                                                   \
  Signature<n, R, A...> Of(R (cc C::*)(A...));                                              \
  template <class R, class C, class... A>                                                   \
  Signature<n, R, A...> Of(R (cc C::*)(A...) const);
MIREL_CHECK_MEMBER_OF(__thiscall, kThiscall)
MIREL_CHECK_MEMBER_OF(__stdcall, kStdcall)
MIREL_CHECK_MEMBER_OF(__cdecl, kCdecl)
MIREL_CHECK_MEMBER_OF(__fastcall, kFastcall)
#undef MIREL_CHECK_MEMBER_OF
#define MIREL_CHECK_FUNCTION_OF(cc, n)  \
  template <class R, class... A>        \
  Signature<n, R, A...> OfStatic(R (cc*)(A...));
MIREL_CHECK_FUNCTION_OF(__stdcall, kStdcall)
MIREL_CHECK_FUNCTION_OF(__cdecl, kCdecl)
MIREL_CHECK_FUNCTION_OF(__fastcall, kFastcall)
#undef MIREL_CHECK_FUNCTION_OF

// What the wrapper passes at a position: 0 nothing, 1 one 32-bit value, 2 the
// address of a QRTUrlSource; -1 a position the wrapper does not call.
#define MIREL_CHECK_TAKES_none 0
#define MIREL_CHECK_TAKES_value 1
#define MIREL_CHECK_TAKES_source 2
#define MIREL_CHECK_TAKES(slot, position, takes) (at == position ? MIREL_CHECK_TAKES_##takes :
#define MIREL_CHECK_CLOSE(slot, position, takes) )
constexpr int TakesAt(int at) {
  return MIREL_SDK_OPERATIONS(MIREL_CHECK_TAKES) - 1 MIREL_SDK_OPERATIONS(MIREL_CHECK_CLOSE);
}
#undef MIREL_CHECK_TAKES
#undef MIREL_CHECK_CLOSE

// A pointer to a virtual member is, in MSVC's single-inheritance form, the address
// of a thunk that jumps through the object's table: read the entry's offset.
int PositionOf(const unsigned char* code) {
  for (int hops = 0; hops < 4 && code[0] == 0xE9; ++hops) {  // an incremental-link jump
    // rel32 from the next instruction, in the 32-bit address arithmetic that wraps
    unsigned long rel = 0;
    for (int i = 4; i >= 1; --i) rel = rel * 256 + code[i];
    code = reinterpret_cast<const unsigned char*>(reinterpret_cast<unsigned long>(code) + 5 + rel);
  }
  // mov eax, [ecx]: at once in an optimised thunk, after a frame in an unoptimised one
  int at = 0;
  while (at < 24 && !(code[at] == 0x8B && code[at + 1] == 0x01)) ++at;
  if (at == 24) return -1;
  code += at + 2;
  // jmp [eax+d], or mov eax, [eax+d] before a checked jump
  if ((code[0] == 0xFF && code[1] == 0x20) || (code[0] == 0x8B && code[1] == 0x00)) return 0;
  if ((code[0] == 0xFF && code[1] == 0x60) || (code[0] == 0x8B && code[1] == 0x40)) return code[2] / 4;
  if ((code[0] == 0xFF && code[1] == 0xA0) || (code[0] == 0x8B && code[1] == 0x80)) {
    unsigned offset = 0;
    for (int i = 5; i >= 2; --i) offset = offset * 256 + code[i];
    return static_cast<int>(offset / 4);
  }
  return -1;
}

template <class P>
int PositionOfMember(P member) {
  static_assert(sizeof member == sizeof(void*), "MirelPlayer has more than one base with virtual functions");
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&member);
  const unsigned char* code = nullptr;
  unsigned char* into = reinterpret_cast<unsigned char*>(&code);
  for (unsigned i = 0; i < sizeof code; ++i) into[i] = bytes[i];
  return PositionOf(code);
}

void Write(const char* text) {
  DWORD length = 0;
  while (text[length]) ++length;
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text, length, &written, nullptr);
}

void WriteNumber(unsigned long number) {
  char digits[12];
  int n = 11;
  digits[n] = '\0';
  do {
    digits[--n] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number != 0);
  Write(digits + n);
}

}  // namespace mirel_check

// The source SetUrl makes in its room.
static_assert(sizeof(vantic_player::QRTUrlSource) <= MIREL_URL_SOURCE_ROOM,
              "QRTUrlSource: larger than the room SetUrl reserves for it (MIREL_URL_SOURCE_ROOM in mirel_sdk_room.h); "
              "this SDK needs a wrapper configured with a larger room");
static_assert(alignof(vantic_player::QRTUrlSource) <= MIREL_URL_SOURCE_ALIGNMENT,
              "QRTUrlSource: needs a stricter alignment than the room SetUrl reserves for it "
              "(MIREL_URL_SOURCE_ALIGNMENT in mirel_sdk_room.h)");

// The static entries and the source's members, as the wrapper calls them.
static_assert(mirel_check::Same<decltype(vantic_player::MirelPlayer::CreatePlayer()),
                                vantic_player::MirelPlayer*>::value,
              "MirelPlayer::CreatePlayer: the wrapper calls it with nothing and takes a MirelPlayer* back");
using MirelEnableLog = decltype(mirel_check::OfStatic(&vantic_player::MirelPlayer::enableLog));
static_assert(MirelEnableLog::convention == mirel_check::kCdecl && MirelEnableLog::Takes::count == 1 &&
                  MirelEnableLog::Takes::kind == 1,
              "MirelPlayer::enableLog: the wrapper calls it as __cdecl with the level as one 32-bit value");
static_assert(MirelEnableLog::result <= 1,
              "MirelPlayer::enableLog: its result would be left on the FPU stack or in memory the wrapper never gave");
using MirelSetLogCallback = decltype(mirel_check::OfStatic(&vantic_player::MirelPlayer::setLogCallback));
static_assert(MirelSetLogCallback::convention == mirel_check::kCdecl && MirelSetLogCallback::Takes::count == 2,
              "MirelPlayer::setLogCallback: the wrapper calls it as __cdecl with the callback and the user's pointer");
static_assert(MirelSetLogCallback::result <= 1,
              "MirelPlayer::setLogCallback: its result would be left on the FPU stack or in memory the wrapper never "
              "gave");
using MirelSetUrl = decltype(mirel_check::Of(&vantic_player::QRTUrlSource::setUrl));
static_assert(MirelSetUrl::convention == mirel_check::kThiscall,
              "QRTUrlSource::setUrl: not __thiscall; the wrapper calls it as a member (the object in ECX)");
static_assert(MirelSetUrl::Takes::count == 1 && MirelSetUrl::Takes::kind == 1,
              "QRTUrlSource::setUrl: the wrapper passes one pointer to the text");
static_assert(MirelSetUrl::result <= 1,
              "QRTUrlSource::setUrl: its result would be left on the FPU stack or in memory the wrapper never gave");

// One operation the header names for a position the wrapper calls.
#define MIREL_SDK_CHECK_OPERATION(position, name)                                                                \
  using MirelOperation##position = decltype(mirel_check::Of(&vantic_player::MirelPlayer::name));                \
  static_assert(mirel_check::TakesAt(position) >= 0,                                                             \
                "MirelPlayer::" #name ": position " #position " is not one the wrapper calls");                  \
  static_assert(MirelOperation##position::convention == mirel_check::kThiscall,                                  \
                "MirelPlayer::" #name " (position " #position "): not __thiscall; the wrapper calls it as "     \
                "__thiscall (the object in ECX, the callee clearing the stack)");                                \
  static_assert(mirel_check::TakesAt(position) != 0 || MirelOperation##position::Takes::count == 0,             \
                "MirelPlayer::" #name " (position " #position "): takes arguments; the wrapper passes none");    \
  static_assert(mirel_check::TakesAt(position) != 1 ||                                                           \
                    (MirelOperation##position::Takes::count == 1 &&                                              \
                     (MirelOperation##position::Takes::kind == 1 || MirelOperation##position::Takes::kind == 2)), \
                "MirelPlayer::" #name " (position " #position "): the wrapper passes one 32-bit value");         \
  static_assert(mirel_check::TakesAt(position) != 2 ||                                                           \
                    (MirelOperation##position::Takes::count == 1 && MirelOperation##position::Takes::source),    \
                "MirelPlayer::" #name " (position " #position "): the wrapper passes the address of a "          \
                "QRTUrlSource");                                                                                 \
  static_assert(MirelOperation##position::result <= 1 || MirelOperation##position::result == 3,                 \
                "MirelPlayer::" #name " (position " #position "): its result would be left on the FPU stack or " \
                "in memory the wrapper never gave");                                                             \
  mirel_check::Report(position, #name, &vantic_player::MirelPlayer::name);

namespace mirel_check {
int named = 0;
int moved = 0;
int unread = 0;

template <class P>
void Report(int position, const char* name, P member) {
  const int actual = PositionOfMember(member);
  ++named;
  Write("position ");
  WriteNumber(static_cast<unsigned long>(position));
  Write(": MirelPlayer::");
  Write(name);
  if (actual < 0) {
    ++unread;
    Write(" (this compiler's call to it does not show its position)\n");
  } else if (actual != position) {
    ++moved;
    Write(" stands at position ");
    WriteNumber(static_cast<unsigned long>(actual));
    Write(" in this header's table: the wrapper would call another operation\n");
  } else {
    Write("\n");
  }
}
}  // namespace mirel_check

#define MIREL_CHECK_COUNT(slot, position, takes) +1

int main() {
  using mirel_check::Write;
  using mirel_check::WriteNumber;
  Write("QRTUrlSource: ");
  WriteNumber(sizeof(vantic_player::QRTUrlSource));
  Write(" bytes aligned to ");
  WriteNumber(alignof(vantic_player::QRTUrlSource));
  Write(", within the room of ");
  WriteNumber(MIREL_URL_SOURCE_ROOM);
  Write(" bytes aligned to ");
  WriteNumber(MIREL_URL_SOURCE_ALIGNMENT);
  Write(" (configure: -DMIREL_PLAYER_SDK_URL_SOURCE_LAYOUT=");
  WriteNumber(sizeof(vantic_player::QRTUrlSource));
  Write(":");
  WriteNumber(alignof(vantic_player::QRTUrlSource));
  Write(")\n");
#if __has_include("mirel_sdk_check_names.h")
#  include "mirel_sdk_check_names.h"
#endif
  constexpr int forwarded = 0 MIREL_SDK_OPERATIONS(MIREL_CHECK_COUNT);
  if (mirel_check::named == 0) {
    Write("table positions not checked: name the header's operation at each position the wrapper calls in "
          "mirel_sdk_check_names.h\n");
    return 1;
  }
  if (mirel_check::moved != 0 || mirel_check::unread != 0) {
    Write("the wrapper as built calls other positions: this SDK needs a wrapper built for its table\n");
    return 1;
  }
  if (mirel_check::named < forwarded) {
    WriteNumber(static_cast<unsigned long>(mirel_check::named));
    Write(" of ");
    WriteNumber(forwarded);
    Write(" positions named in mirel_sdk_check_names.h; the others are not checked\n");
    return 1;
  }
  Write("the header's operations are at the positions the wrapper calls\n");
  return 0;
}
