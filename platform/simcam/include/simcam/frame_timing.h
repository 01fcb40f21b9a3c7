// What a real device does to the stream of frames, as a scene's sensor asks:
// it loses a frame now and then, and its clock stamps each frame a little off
// the 30 Hz grid. Both depend only on the sensor's seed and the frame id.
#pragma once

#include <cstdint>

#include "simcam/scene.h"

namespace crowdscope::simcam {

// The clock's error never reaches this far (microseconds), well within half a
// frame's time, so timestamps always rise.
constexpr std::int64_t kMaxClockJitter = 10000;

// Whether the device loses frame `frameId`: no one sees it, its id and its time
// pass.
bool droppedFrame(const SensorModel& sensor, std::uint32_t frameId);

// How far the device's clock stamps frame `frameId` from its time on the grid,
// in microseconds: about normally distributed with the sensor's clock jitter
// as standard deviation, cut at three of them and at kMaxClockJitter.
std::int64_t clockError(const SensorModel& sensor, std::uint32_t frameId);

}  // namespace crowdscope::simcam
