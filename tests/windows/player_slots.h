#pragma once
// Slots 1 to 14 of the player wrapper in table order, for the Windows hosts (the
// MSVC-layout one has no C++ library, so this needs none either).
#include "mirelplayer_wrapper.h"

// The SDK positions that slots 2 to 8 and 9 to 14 reach.
const int kPlayerNoArgPositions[] = {5, 6, 7, 8, 9, 10, 11};
const int kPlayerValuePositions[] = {13, 22, 32, 36, 38, 40};

inline void DriveValueSlots(MirelPlayerWrapper* w, unsigned value) {
  w->Forward13(value);
  w->Forward22(value);
  w->Forward32(value);
  w->Forward36(value);
  w->Forward38(value);
  w->Forward40(value);
}

inline void DriveForwardingSlots(MirelPlayerWrapper* w, const char* url, unsigned value) {
  w->SetUrl(url);
  w->Forward5();
  w->Forward6();
  w->Forward7();
  w->Forward8();
  w->Forward9();
  w->Forward10();
  w->Forward11();
  DriveValueSlots(w, value);
}
