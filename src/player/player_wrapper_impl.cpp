#include "player/player_wrapper_impl.h"

#include "player/virtual_call.h"

namespace mirel {

namespace {
// The SDK's log levels the wrapper passes; their meaning is the SDK's.
constexpr int kLogLevelWithCallback = 24;
constexpr int kLogLevelOff = 0;
// The SDK operation that takes the URL source, and the one that stops a player.
constexpr unsigned kSetSourcePosition = 4;
constexpr unsigned kStopPosition = 10;

static_assert(sizeof(unsigned int) == 4, "slots 9 to 14 carry one 32-bit value");
}  // namespace

template <unsigned Position, class... Args>
void MirelPlayerWrapperImpl::Forward(Args... args) {
  if (player) CallVirtualAt(player, Position, args...);
}

void MirelPlayerWrapperImpl::ReleasePlayer() {
  if (player) {
    CallVirtualAt(player, kStopPosition);
    player = nullptr;
  }
  vantic_player::MirelPlayer::enableLog(static_cast<vantic_player::_QRTLogLevel>(kLogLevelOff));
}

#if !defined(_MSC_VER)
void* MirelPlayerWrapperImpl::DeletingDestructor(unsigned int flags) {
  ReleasePlayer();
  void* self = this;
  if (flags & 1u) delete this;
  return self;
}
#endif

void MirelPlayerWrapperImpl::SetUrl(const char* url) {
  if (!player) return;
  // The SDK reads the source during the call only; it dies with this frame, also
  // when setUrl or the SDK call throws.
  vantic_player::QRTUrlSource source;
  source.setUrl(url);
  CallVirtualAt(player, kSetSourcePosition, &source);
}

void MirelPlayerWrapperImpl::Forward5() { Forward<5>(); }
void MirelPlayerWrapperImpl::Forward6() { Forward<6>(); }
void MirelPlayerWrapperImpl::Forward7() { Forward<7>(); }
void MirelPlayerWrapperImpl::Forward8() { Forward<8>(); }
void MirelPlayerWrapperImpl::Forward9() { Forward<9>(); }
void MirelPlayerWrapperImpl::Forward10() { Forward<kStopPosition>(); }
void MirelPlayerWrapperImpl::Forward11() { Forward<11>(); }
void MirelPlayerWrapperImpl::Forward13(unsigned int value) { Forward<13>(value); }
void MirelPlayerWrapperImpl::Forward22(unsigned int value) { Forward<22>(value); }
void MirelPlayerWrapperImpl::Forward32(unsigned int value) { Forward<32>(value); }
void MirelPlayerWrapperImpl::Forward36(unsigned int value) { Forward<36>(value); }
void MirelPlayerWrapperImpl::Forward38(unsigned int value) { Forward<38>(value); }
void MirelPlayerWrapperImpl::Forward40(unsigned int value) { Forward<40>(value); }

vantic_player::MirelPlayer* MirelPlayerWrapperImpl::GetPlayer() { return player; }

void MirelPlayerWrapperImpl::SetLogCallback(MirelPlayerLogCallback callback, void* userData) {
  if (!callback) return;
  vantic_player::MirelPlayer::enableLog(static_cast<vantic_player::_QRTLogLevel>(kLogLevelWithCallback));
  vantic_player::MirelPlayer::setLogCallback(callback, userData);
}

}  // namespace mirel
