// Placeholder translation unit until the stand-in SDK lands.
extern "C" int MirelStandinPlaceholder() { return 0; }
