#pragma once
// The native build has no DXGI: the stand-in's declarations of what the probe uses.
#include "dxgi_declarations.h"
