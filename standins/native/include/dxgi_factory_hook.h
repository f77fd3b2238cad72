#pragma once
// The native CreateDXGIFactory1 forwards to this hook; without one it fails with
// DXGI_ERROR_UNSUPPORTED. Set it only while no enumeration runs.
#include "gpu/dxgi_platform.h"

using CreateDXGIFactory1Hook = HRESULT (*)(void* context, REFIID riid, void** factory);
void SetCreateDXGIFactory1Hook(CreateDXGIFactory1Hook hook, void* context);
