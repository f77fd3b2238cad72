#include "player/player_wrapper_impl.h"

#include "mirel_sdk_operations.h"
#include "player/sdk_binding.h"
#include "player/sdk_guard.h"
#include "player/virtual_call.h"

namespace mirel {

namespace {
// The SDK's log levels the wrapper passes; their meaning is the SDK's.
constexpr int kLogLevelWithCallback = 24;
constexpr int kLogLevelOff = 0;
// Where each slot forwards to in the SDK player's table (sdk_operations.txt).
struct Operation {
  unsigned slot;
  unsigned position;
};
#define MIREL_OPERATION(slot, position, takes) Operation{slot, position},
constexpr Operation kOperations[] = {MIREL_SDK_OPERATIONS(MIREL_OPERATION)};
#undef MIREL_OPERATION
constexpr unsigned PositionOf(unsigned slot) {
  for (const Operation& operation : kOperations) {
    if (operation.slot == slot) return operation.position;
  }
  return ~0u;
}
static_assert(sizeof kOperations / sizeof kOperations[0] == 14, "slots 1 to 14 forward to the SDK");
// The operation that takes the URL source (slot 1), and the one that stops a player (slot 7).
constexpr unsigned kSetSourcePosition = PositionOf(1);
constexpr unsigned kStopPosition = PositionOf(7);

static_assert(sizeof(unsigned int) == 4, "slots 9 to 14 carry one 32-bit value");

vantic_player::_QRTLogLevel LogLevel(int level) { return static_cast<vantic_player::_QRTLogLevel>(level); }

struct UrlSourceCall {
  void* source;
  const char* url;
  vantic_player::MirelPlayer* player;
};

void SetUrlAndHandOver(void* context) {
  const UrlSourceCall& call = *static_cast<const UrlSourceCall*>(context);
  MirelSdkSetUrl(call.source, call.url);
  CallVirtualAt(call.player, kSetSourcePosition, call.source);
}

void DestroySource(void* context) { MirelSdkDestroyUrlSource(static_cast<UrlSourceCall*>(context)->source); }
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
  MirelSdkEnableLog(LogLevel(kLogLevelOff));
}

void* MirelPlayerWrapperImpl::DeletingDestructor(unsigned int flags) {
  ReleasePlayer();
  void* self = this;
  if (flags & 1u) delete this;
  return self;
}

void MirelPlayerWrapperImpl::SetUrl(const char* url) {
  if (!player) return;
  // The SDK reads the source during the call only. Its size is the SDK's secret, so
  // it is made in room reserved here, never moved, and destroyed right after the
  // call, also when setUrl or the SDK call throws.
  sdk::UrlSourceStorage storage;
  MirelSdkConstructUrlSource(&storage);
  UrlSourceCall call{&storage, url, player};
  CallWithCleanup(&SetUrlAndHandOver, &DestroySource, &call);
  MirelSdkDestroyUrlSource(&storage);
}

void MirelPlayerWrapperImpl::Forward5() { Forward<PositionOf(2)>(); }
void MirelPlayerWrapperImpl::Forward6() { Forward<PositionOf(3)>(); }
void MirelPlayerWrapperImpl::Forward7() { Forward<PositionOf(4)>(); }
void MirelPlayerWrapperImpl::Forward8() { Forward<PositionOf(5)>(); }
void MirelPlayerWrapperImpl::Forward9() { Forward<PositionOf(6)>(); }
void MirelPlayerWrapperImpl::Forward10() { Forward<kStopPosition>(); }
void MirelPlayerWrapperImpl::Forward11() { Forward<PositionOf(8)>(); }
void MirelPlayerWrapperImpl::Forward13(unsigned int value) { Forward<PositionOf(9)>(value); }
void MirelPlayerWrapperImpl::Forward22(unsigned int value) { Forward<PositionOf(10)>(value); }
void MirelPlayerWrapperImpl::Forward32(unsigned int value) { Forward<PositionOf(11)>(value); }
void MirelPlayerWrapperImpl::Forward36(unsigned int value) { Forward<PositionOf(12)>(value); }
void MirelPlayerWrapperImpl::Forward38(unsigned int value) { Forward<PositionOf(13)>(value); }
void MirelPlayerWrapperImpl::Forward40(unsigned int value) { Forward<PositionOf(14)>(value); }

vantic_player::MirelPlayer* MirelPlayerWrapperImpl::GetPlayer() { return player; }

void MirelPlayerWrapperImpl::SetLogCallback(MirelPlayerLogCallback callback, void* userData) {
  if (!callback) return;
  MirelSdkEnableLog(LogLevel(kLogLevelWithCallback));
  MirelSdkSetLogCallback(callback, userData);
}

}  // namespace mirel
