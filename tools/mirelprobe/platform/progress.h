#pragma once
// How far a long replay is, on standard error while it runs: machines read, the
// rate, and the share done when the input's size is known. Only on a terminal,
// only once a run has taken a moment, and erased when it ends.
#include <chrono>
#include <cstddef>
#include <string>

namespace mirelprobe {

class Progress {
 public:
  // enabled: standard error is a terminal.
  explicit Progress(bool enabled);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // One more machine read; done is the share of the input read (negative: not known).
  void Tick(std::size_t machines, double done);
  // Erases the line, if one was shown.
  void End();

  // "12,345 machines read, 45,678 per second, 37%": the line shown.
  static std::string Line(std::size_t machines, double seconds, double done);

 private:
  using Clock = std::chrono::steady_clock;
  bool enabled_;
  Clock::time_point start_, last_;
  std::size_t shownWidth_ = 0;
};

}  // namespace mirelprobe
