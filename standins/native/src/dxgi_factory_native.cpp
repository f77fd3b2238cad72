// The native build has no DXGI: CreateDXGIFactory1 forwards to a hook that tests set.
#include "dxgi_factory_hook.h"

namespace {
CreateDXGIFactory1Hook g_hook = nullptr;
void* g_context = nullptr;
}  // namespace

void SetCreateDXGIFactory1Hook(CreateDXGIFactory1Hook hook, void* context) {
  g_hook = hook;
  g_context = context;
}

HRESULT CreateDXGIFactory1(REFIID riid, void** factory) {
  if (!g_hook) {
    if (factory) *factory = nullptr;
    return DXGI_ERROR_UNSUPPORTED;
  }
  return g_hook(g_context, riid, factory);
}
