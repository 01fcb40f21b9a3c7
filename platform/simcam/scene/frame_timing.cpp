#include "simcam/frame_timing.h"

#include <algorithm>
#include <cmath>

#include "sensor_noise.h"

namespace crowdscope::simcam {

namespace {

// Streams of their own, apart from the pixels' noise.
constexpr std::uint32_t kDropStream = 0x27d4eb2fu;
constexpr std::uint32_t kClockStream = 0x165667b1u;

}  // namespace

bool droppedFrame(const SensorModel& sensor, std::uint32_t frameId) {
  return sensor.droppedFrames > 0 && uniformFrom(frameKey(sensor.seed, frameId, kDropStream)) < sensor.droppedFrames;
}

std::int64_t clockError(const SensorModel& sensor, std::uint32_t frameId) {
  if (sensor.clockJitter <= 0) return 0;
  // normalFrom reaches about three standard deviations at most.
  const double error = sensor.clockJitter * 1e6 * normalFrom(frameKey(sensor.seed, frameId, kClockStream));
  return std::clamp(static_cast<std::int64_t>(std::llround(error)), -kMaxClockJitter, kMaxClockJitter);
}

}  // namespace crowdscope::simcam
