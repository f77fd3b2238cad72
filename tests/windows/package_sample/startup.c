/* What MSVC's C run-time start-up does for the sample host, as far as it needs:
 * calls main and ends the process with its result (msvcrt.dll flushes standard
 * output as it unloads). */
__declspec(dllimport) __declspec(noreturn) void __stdcall ExitProcess(unsigned int code);
int main(void);

void __cdecl SampleStartup(void) { ExitProcess((unsigned int)main()); }
