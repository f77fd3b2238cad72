#pragma once
// The stand-in SDK's classes: the SDK's MirelPlayer.h (the module's own, or a
// variant's found first on the include path) with the stand-in's members.
#include "standin_members.h"

#include "MirelPlayer.h"
