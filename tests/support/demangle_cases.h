#pragma once
// Names a player SDK exports, as MSVC's own tools read them, and a name that is
// no decorated name (read as nothing): what --check-sdk shows must be the same on
// every platform, whichever demangler it goes through.
namespace mirel_test {

struct DemangleCase {
  const char* name;
  const char* readable;
};

inline constexpr DemangleCase kSdkDemangleCases[] = {
    {"?CreatePlayer@MirelPlayer@vantic_player@@SAPAV12@XZ",
     "public: static class vantic_player::MirelPlayer * __cdecl vantic_player::MirelPlayer::CreatePlayer(void)"},
    {"??1QRTUrlSource@vantic_player@@UAE@XZ", "public: virtual __thiscall vantic_player::QRTUrlSource::~QRTUrlSource(void)"},
    {"_DllMain@12", ""},
};

}  // namespace mirel_test
