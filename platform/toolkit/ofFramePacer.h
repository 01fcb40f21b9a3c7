// Frame pacing: at least trunc(1000 / rate) milliseconds between the starts of
// successive frames. A rate of 0 or less leaves the loop unpaced.
#pragma once

#include <chrono>
#include <optional>

class ofFramePacer {
 public:
  using Clock = std::chrono::steady_clock;

  void setFrameRate(int framesPerSecond);
  std::chrono::milliseconds interval() const { return interval_; }

  // How long to wait before a frame that would otherwise start at `now`.
  Clock::duration waitBefore(Clock::time_point now) const;
  void frameStarted(Clock::time_point start) { lastStart_ = start; }

  // Sleeps for the rest of the interval, then marks the frame as started.
  void paceNextFrame();

 private:
  std::chrono::milliseconds interval_{0};
  std::optional<Clock::time_point> lastStart_;
};
