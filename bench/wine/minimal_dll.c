/* The smallest DLL this toolchain makes: the floor for loading and unloading one. */
__declspec(dllexport) int __cdecl BenchMinimalExport(void) { return 1; }
