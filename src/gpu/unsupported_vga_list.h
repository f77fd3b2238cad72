#pragma once
// The process-wide list of keywords that mark an adapter name as unsupported.
#include <utility>

#include "gpu/keyword_list.h"
#include "gpu/rw_lock.h"

namespace mirel {

// What an update made of its text (gpu/vga_list_json.h, beside the rule that decides it).
enum class VgaListUpdate;

class UnsupportedVgaList {
 public:
  // The six built-in keywords.
  UnsupportedVgaList();

  // Runs f(const KeywordList&) under the read lock: the probe walks the entries
  // in place while no update can swap them out.
  template <class F>
  decltype(auto) Read(F&& f) const {
    SharedLockGuard guard(lock_);
    return std::forward<F>(f)(static_cast<const KeywordList&>(entries_));
  }

  KeywordList Snapshot() const;

  // The body of UpdateUnsupportVGA: replaces the entries from a JSON array text,
  // or leaves them as they are, and tells which (the export does not). Whatever
  // goes wrong, including running out of memory, the entries stay as they were.
  VgaListUpdate Update(const char* json) noexcept;

 private:
  mutable RwLock lock_;
  KeywordList entries_;
};

// The module's one list, made at load.
UnsupportedVgaList& TheUnsupportedVgaList();

}  // namespace mirel
