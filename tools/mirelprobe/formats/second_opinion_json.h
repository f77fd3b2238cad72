#pragma once
// The system's GPU preference and the second opinion in the snapshot and the
// --json documents.
#include <string>

#include "json_util.h"
#include "machine.h"
#include "second_opinion.h"

namespace mirelprobe {

// "gpuPreference": {...} when recorded; nothing otherwise.
void WriteGpuPreference(JsonWriter& w, const Machine& m);
// "secondOpinion": {...}.
void WriteSecondOpinion(JsonWriter& w, const SecondOpinion& s);
// Reads "gpuPreference" of a snapshot or report root into m (after its adapters).
bool ReadGpuPreference(const JsonValue& root, Machine& m, std::string& error);

}  // namespace mirelprobe
