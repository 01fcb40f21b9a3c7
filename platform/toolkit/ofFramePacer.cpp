#include "ofFramePacer.h"

#include <thread>

void ofFramePacer::setFrameRate(int framesPerSecond) {
  // Integer division truncates toward zero; a negative rate gives a negative
  // interval, which never makes a frame wait.
  interval_ = std::chrono::milliseconds(framesPerSecond == 0 ? 0 : 1000 / framesPerSecond);
}

ofFramePacer::Clock::duration ofFramePacer::waitBefore(Clock::time_point now) const {
  if (!lastStart_ || interval_.count() <= 0) return Clock::duration::zero();
  const Clock::duration rest = *lastStart_ + interval_ - now;
  return rest > Clock::duration::zero() ? rest : Clock::duration::zero();
}

void ofFramePacer::paceNextFrame() {
  const Clock::duration rest = waitBefore(Clock::now());
  if (rest > Clock::duration::zero()) std::this_thread::sleep_for(rest);
  frameStarted(Clock::now());
}
