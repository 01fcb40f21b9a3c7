/*
 * Keeps ids and timestamps rising by adding two shifts, set anew whenever either device value
 * fails to rise.
 */
#include "depth_node/frame_clock.h"

#include "depth_node/frame_source.h"

namespace crowdscope::depth_node {

namespace {

constexpr std::int64_t kFrameMicroseconds = 1000000 / kFramesPerSecond;

}  // namespace

void FrameClock::stamp(std::uint32_t& id, std::uint64_t& timestamp) {
  const std::uint32_t deviceId = id;
  const std::uint64_t deviceTimestamp = timestamp;
  if (!started_) {
    idShift_ = deviceId == 0 ? 1 : 0;
  } else if (deviceId <= lastDeviceId_ || deviceTimestamp <= lastDeviceTimestamp_) {
    // The device started over: this frame follows the last one given out.
    idShift_ = std::int64_t(lastId_) + 1 - deviceId;
    // If 500 at 16000000 was the last given out, a device frame 1 at 0 sets the shifts to 500 and
    // 16033333 and comes out as 501 at 16033333.
    timestampShift_ = std::int64_t(lastTimestamp_) + kFrameMicroseconds - std::int64_t(deviceTimestamp);
  }
  started_ = true;
  lastDeviceId_ = deviceId;
  lastDeviceTimestamp_ = deviceTimestamp;
  id = lastId_ = std::uint32_t(deviceId + idShift_);
  timestamp = lastTimestamp_ = std::uint64_t(std::int64_t(deviceTimestamp) + timestampShift_);
}

}  // namespace crowdscope::depth_node
