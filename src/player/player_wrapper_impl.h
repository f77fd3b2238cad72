#pragma once
// The one implementation of the host's player wrapper: each slot forwards to one
// virtual operation of the SDK player, or does nothing without a player.
#include "player/sdk/MirelPlayer.h"
#include "mirelplayer_wrapper_interface.h"

namespace mirel {

class MirelPlayerWrapperImpl final : public MirelPlayerWrapper {
 public:
  // Holds player (null allowed) until destruction stops it.
  explicit MirelPlayerWrapperImpl(vantic_player::MirelPlayer* player) noexcept : player(player) {}
  MirelPlayerWrapperImpl(const MirelPlayerWrapperImpl&) = delete;
  MirelPlayerWrapperImpl& operator=(const MirelPlayerWrapperImpl&) = delete;

  // Slot 0, laid out as MSVC lays out a deleting destructor (the module is never
  // built by MSVC itself).
  void* MIRELPLAYER_WRAPPER_THISCALL DeletingDestructor(unsigned int flags) override;
  void MIRELPLAYER_WRAPPER_THISCALL SetUrl(const char* url) override;
  void MIRELPLAYER_WRAPPER_THISCALL Forward5() override;
  void MIRELPLAYER_WRAPPER_THISCALL Forward6() override;
  void MIRELPLAYER_WRAPPER_THISCALL Forward7() override;
  void MIRELPLAYER_WRAPPER_THISCALL Forward8() override;
  void MIRELPLAYER_WRAPPER_THISCALL Forward9() override;
  void MIRELPLAYER_WRAPPER_THISCALL Forward10() override;
  void MIRELPLAYER_WRAPPER_THISCALL Forward11() override;
  void MIRELPLAYER_WRAPPER_THISCALL Forward13(unsigned int value) override;
  void MIRELPLAYER_WRAPPER_THISCALL Forward22(unsigned int value) override;
  void MIRELPLAYER_WRAPPER_THISCALL Forward32(unsigned int value) override;
  void MIRELPLAYER_WRAPPER_THISCALL Forward36(unsigned int value) override;
  void MIRELPLAYER_WRAPPER_THISCALL Forward38(unsigned int value) override;
  void MIRELPLAYER_WRAPPER_THISCALL Forward40(unsigned int value) override;
  vantic_player::MirelPlayer* MIRELPLAYER_WRAPPER_THISCALL GetPlayer() override;
  void MIRELPLAYER_WRAPPER_THISCALL SetLogCallback(MirelPlayerLogCallback callback, void* userData) override;

 private:
  template <unsigned Position, class... Args>
  void Forward(Args... args);
  // Stops the SDK player (position 10), drops it and turns the SDK's log off.
  void ReleasePlayer();

  vantic_player::MirelPlayer* player;
};

}  // namespace mirel
