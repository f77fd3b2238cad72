#pragma once
// What the module's GetDiscreteGraphicsInfo shell calls.
namespace mirel {
bool ProbeDiscreteGraphics(char* nameOut, bool* unsupportedOut) noexcept;
}  // namespace mirel
