#pragma once
// A scripted DXGI for the native build: CreateDXGIFactory1 (through the stand-in's
// hook), EnumAdapters1 and GetDesc can each fail or throw, and every reference
// handed out is counted so a test can see that each one is released exactly once.
// All objects and record storage exist before a probe runs, so the fake itself
// allocates nothing while an allocation-failure test is armed.
#include <cstddef>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "dxgi_factory_hook.h"
#include "gpu/dxgi_platform.h"

namespace fake_dxgi {

// What the fake throws when told to.
struct Thrown : std::runtime_error {
  Thrown() : std::runtime_error("fake DXGI threw") {}
};

// Reference counting shared by the fake objects.
struct Counted {
  int refs = 0;      // references handed out and not yet released
  int handed = 0;    // references handed out in total
  int released = 0;  // Release calls
  void Hand() {
    ++refs;
    ++handed;
  }
  // With `odd`, Release answers with a made-up count.
  ULONG Drop(bool odd) {
    ++released;
    --refs;
    return odd ? 0xFFFFFFFFu - static_cast<ULONG>(released) : static_cast<ULONG>(refs);
  }
  bool Balanced() const { return refs == 0 && released == handed; }
};

struct AdapterSetup {
  std::u16string description;  // 128 units or more fill the field with no terminator
  UINT vendorId = 0x8086;
  UINT deviceId = 0x3e92;
  HRESULT enumResult = S_OK;    // what EnumAdapters1 returns for this index
  bool deliverOnFailure = false;  // with a result other than S_OK, still hand the adapter out
  bool nullOnSuccess = false;     // S_OK with no adapter
  bool throwOnEnum = false;
  HRESULT descResult = S_OK;
  bool throwOnDesc = false;
};

class Dxgi;

class Adapter final : public IDXGIAdapter1 {
 public:
  Adapter(Dxgi& owner, AdapterSetup setup) : owner_(owner), setup(std::move(setup)) {}
  ULONG Release() override;
  HRESULT GetDesc(DXGI_ADAPTER_DESC* desc) override;

  Dxgi& owner_;
  AdapterSetup setup;
  Counted count;
};

class Factory final : public IDXGIFactory1 {
 public:
  explicit Factory(Dxgi& owner) : owner_(owner) {}
  ULONG Release() override;
  HRESULT EnumAdapters1(UINT index, IDXGIAdapter1** out) override;

  Dxgi& owner_;
  Counted count;
};

// Installs itself as the stand-in's CreateDXGIFactory1 for its lifetime.
class Dxgi {
 public:
  explicit Dxgi(std::vector<AdapterSetup> setups = {}) : factory(*this) {
    for (AdapterSetup& setup : setups) adapters.push_back(std::make_unique<Adapter>(*this, std::move(setup)));
    interfacesAsked.reserve(64);
    enumRequests.reserve(64);
    SetCreateDXGIFactory1Hook(&Dxgi::Create, this);
  }
  ~Dxgi() { SetCreateDXGIFactory1Hook(nullptr, nullptr); }
  Dxgi(const Dxgi&) = delete;
  Dxgi& operator=(const Dxgi&) = delete;

  // Script.
  HRESULT createResult = S_OK;
  bool leaveFactoryOnFailure = false;  // a failed (or throwing) create still writes the pointer
  bool throwOnCreate = false;
  bool nullFactory = false;  // success without a factory
  bool endless = false;      // past the last adapter, every index hands out the adapters again
  bool oddReleaseCounts = false;  // Release returns counts that mean nothing
  HRESULT endResult = DXGI_ERROR_NOT_FOUND;  // past the last adapter

  // Objects and what happened to them.
  Factory factory;
  std::vector<std::unique_ptr<Adapter>> adapters;
  std::vector<GUID> interfacesAsked;
  std::vector<UINT> enumRequests;
  int descCalls = 0;
  int liveAdaptersAtRequest = 0;  // most adapters unreleased when another was asked for

  AdapterSetup& setup(std::size_t i) { return adapters.at(i)->setup; }

  bool AllReleased() const {
    if (!factory.count.Balanced()) return false;
    for (const auto& a : adapters) {
      if (!a->count.Balanced()) return false;
    }
    return true;
  }

  int LiveAdapters() const {
    int live = 0;
    for (const auto& a : adapters) live += a->count.refs;
    return live;
  }

  // Forgets what happened, keeps the script.
  void ClearRecord() {
    factory.count = Counted{};
    for (auto& a : adapters) a->count = Counted{};
    interfacesAsked.clear();
    enumRequests.clear();
    descCalls = 0;
    liveAdaptersAtRequest = 0;
  }

 private:
  static HRESULT Create(void* context, REFIID riid, void** out) {
    Dxgi& self = *static_cast<Dxgi*>(context);
    self.interfacesAsked.push_back(riid);
    const bool fails = self.throwOnCreate || self.createResult < 0;
    if ((!fails && !self.nullFactory) || (fails && self.leaveFactoryOnFailure)) {
      self.factory.count.Hand();
      *out = static_cast<IDXGIFactory1*>(&self.factory);
    } else {
      *out = nullptr;
    }
    if (self.throwOnCreate) throw Thrown();
    return self.createResult;
  }
};

inline ULONG Adapter::Release() { return count.Drop(owner_.oddReleaseCounts); }
inline ULONG Factory::Release() { return count.Drop(owner_.oddReleaseCounts); }

inline HRESULT Adapter::GetDesc(DXGI_ADAPTER_DESC* desc) {
  ++owner_.descCalls;
  if (setup.throwOnDesc) throw Thrown();
  if (setup.descResult < 0) {
    // A failed call that scribbles anyway: none of this may be used.
    std::memset(desc, 0, sizeof(*desc));
    const char16_t poison[] = u"Poison NVIDIA G41";
    std::memcpy(desc->Description, poison, sizeof(poison));
    desc->VendorId = 0x1414;
    desc->DeviceId = 0x8C;
    return setup.descResult;
  }
  std::memset(desc, 0, sizeof(*desc));
  const std::size_t capacity = sizeof(desc->Description) / sizeof(desc->Description[0]);
  const std::size_t n = setup.description.size() < capacity ? setup.description.size() : capacity;
  for (std::size_t i = 0; i < n; ++i) desc->Description[i] = setup.description[i];
  desc->VendorId = setup.vendorId;
  desc->DeviceId = setup.deviceId;
  return setup.descResult;
}

inline HRESULT Factory::EnumAdapters1(UINT index, IDXGIAdapter1** out) {
  Dxgi& d = owner_;
  d.enumRequests.push_back(index);
  const int live = d.LiveAdapters();
  if (live > d.liveAdaptersAtRequest) d.liveAdaptersAtRequest = live;
  *out = nullptr;
  if (d.adapters.empty() || (index >= d.adapters.size() && !d.endless)) return d.endResult;
  Adapter& a = *d.adapters[index % d.adapters.size()];
  if (a.setup.throwOnEnum) throw Thrown();
  if ((a.setup.enumResult == S_OK && !a.setup.nullOnSuccess) || a.setup.deliverOnFailure) {
    a.count.Hand();
    *out = &a;
  }
  return a.setup.enumResult;
}

inline AdapterSetup Named(std::u16string description, UINT vendorId = 0x8086, UINT deviceId = 0x3e92) {
  AdapterSetup setup;
  setup.description = std::move(description);
  setup.vendorId = vendorId;
  setup.deviceId = deviceId;
  return setup;
}

}  // namespace fake_dxgi
