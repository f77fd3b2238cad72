/*
 * Keeps one status line on standard error, rewritten in place after a carriage return. Tick
 * decides when to draw, Line builds the text, and End, also run by the destructor, blanks it. They
 * share shownWidth_, the length now on screen, 0 for none.
 */
#include "progress.h"

#include <cstdio>

namespace mirelprobe {

namespace {

constexpr std::chrono::milliseconds kQuiet{1000};  // a run shorter than this shows nothing
constexpr std::chrono::milliseconds kEvery{250};

std::string Grouped(std::size_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // In "12345" three digits are left at i = 2, so the comma goes there: 12,345.
    if (i && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace

Progress::Progress(bool enabled) : enabled_(enabled), start_(Clock::now()), last_(start_) {}

Progress::~Progress() { End(); }

std::string Progress::Line(std::size_t machines, double seconds, double done) {
  std::string line = Grouped(machines) + (machines == 1 ? " machine read" : " machines read");
  if (seconds > 0) line += ", " + Grouped(static_cast<std::size_t>(machines / seconds)) + " per second";
  // Cut, not rounded: 0.999 shows 99%. A negative share is left out.
  if (done >= 0) line += ", " + std::to_string(static_cast<int>(done * 100)) + "%";
  return line;
}

void Progress::Tick(std::size_t machines, double done) {
  // The clock is read once in a while only: a machine takes microseconds.
  if (!enabled_ || machines % 256 != 0) return;
  const Clock::time_point now = Clock::now();
  if (now - start_ < kQuiet || now - last_ < kEvery) return;
  last_ = now;
  const std::string line = "mirelprobe: " + Line(machines, std::chrono::duration<double>(now - start_).count(), done);
  // Spaces cover the tail of a longer earlier line, which the carriage return alone leaves
  // standing.
  const std::size_t pad = shownWidth_ > line.size() ? shownWidth_ - line.size() : 0;
  std::fprintf(stderr, "\r%s%*s", line.c_str(), static_cast<int>(pad), "");
  std::fflush(stderr);
  shownWidth_ = line.size();
}

void Progress::End() {
  if (!shownWidth_) return;
  std::fprintf(stderr, "\r%*s\r", static_cast<int>(shownWidth_), "");
  std::fflush(stderr);
  shownWidth_ = 0;
}

}  // namespace mirelprobe
