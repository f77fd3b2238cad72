/* The one declaration of MSVC's <stdio.h> the sample host uses, for building it
 * in MSVC mode without MSVC's headers; msvcrt.dll supplies the function. */
#pragma once
#ifdef __cplusplus
extern "C" {
#endif
int __cdecl printf(const char* format, ...);
#ifdef __cplusplus
}
#endif
