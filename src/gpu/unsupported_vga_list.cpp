#include "gpu/unsupported_vga_list.h"

namespace mirel {

UnsupportedVgaList::UnsupportedVgaList()
    : entries_{u"g31", u"g41", u"q35", u"express", u"r5", u"m430"} {}

KeywordList UnsupportedVgaList::Snapshot() const {
  return Read([](const KeywordList& entries) { return entries; });
}

void UnsupportedVgaList::Update(const char*) noexcept {}

namespace {
UnsupportedVgaList g_unsupported_vga_list;
}  // namespace

UnsupportedVgaList& TheUnsupportedVgaList() { return g_unsupported_vga_list; }

}  // namespace mirel
