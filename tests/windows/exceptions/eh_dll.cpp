/*
 * Exports the shared exception cases, labelling their failures "the DLL".
 */
#include "eh_cases.h"

extern "C" __declspec(dllexport) int __cdecl RunDllExceptionCases() { return RunExceptionCases("the DLL"); }
