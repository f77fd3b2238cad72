#include "gpu/unsupported_vga_list.h"

#include "diagnostics/last_error.h"
#include "gpu/vga_list_json.h"

namespace mirel {

UnsupportedVgaList::UnsupportedVgaList()
    : entries_{u"g31", u"g41", u"q35", u"express", u"r5", u"m430"} {}

KeywordList UnsupportedVgaList::Snapshot() const {
  return Read([](const KeywordList& entries) { return entries; });
}

VgaListUpdate UnsupportedVgaList::Update(const char* json) noexcept {
  const SavedLastError callerError;
  KeywordList fresh;
  try {
    const VgaListUpdate outcome = BuildKeywordList(json, fresh);
    if (outcome != VgaListUpdate::kReplaced) return outcome;
  } catch (...) {
    // Only allocation can throw on the way; the entries stay as they were.
    callerError.Restore();
    return VgaListUpdate::kOutOfMemory;
  }
  {
    // A swap only: no allocation, and the old entries are freed after the lock is gone.
    ExclusiveLockGuard guard(lock_);
    entries_.swap(fresh);
  }
  return VgaListUpdate::kReplaced;
}

namespace {
UnsupportedVgaList g_unsupported_vga_list;
}  // namespace

UnsupportedVgaList& TheUnsupportedVgaList() { return g_unsupported_vga_list; }

}  // namespace mirel
