#pragma once
// C++ exceptions thrown and caught inside one Windows image of this toolchain
// (clang-compiled code over GCC's DWARF-2 unwinder, linked by lld). Built into a
// DLL and into the program that loads it: each image registers its own unwind
// tables, so both must work on their own.

// Runs every case; prints each failure; returns the number of failures.
int RunExceptionCases(const char* image);
