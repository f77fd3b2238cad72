#pragma once
// Owning holder of one COM interface pointer: releases it exactly once.
#include <utility>

namespace mirel {

template <class T>
class ComPtr {
 public:
  ComPtr() noexcept = default;
  // Adopts p: takes over the caller's reference, adds none.
  explicit ComPtr(T* p) noexcept : p_(p) {}
  ~ComPtr() { Reset(); }

  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ComPtr(ComPtr&& other) noexcept : p_(other.Detach()) {}
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) Reset(other.Detach());
    return *this;
  }

  T* Get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }

  // Releases the held pointer (if any) and adopts p.
  void Reset(T* p = nullptr) noexcept {
    T* old = std::exchange(p_, p);
    if (old) old->Release();
  }

  T* Detach() noexcept { return std::exchange(p_, nullptr); }

  // The out-slot for a call that delivers a new reference. Whatever was held is
  // released first, so a reused holder never leaks its previous pointer.
  T** Out() noexcept {
    Reset();
    return &p_;
  }
  void** OutVoid() noexcept { return reinterpret_cast<void**>(Out()); }

 private:
  T* p_ = nullptr;
};

}  // namespace mirel
