#pragma once
// The MSVC-built stand-in's one throw (standin_throw.cpp, the one source compiled
// with C++ exceptions): a MirelStandinFailure, thrown as MSVC's compiler throws.

[[noreturn]] void ThrowStandinFailure(const char* what);

// MirelStandinFailure objects alive: thrown and not yet destroyed by a catcher.
int LiveStandinFailures();
