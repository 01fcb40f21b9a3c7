// The frame ids and timestamps a depth node gives out for a device's frames:
// the device's own while they rise; shifted so that they go on rising when the
// device starts over (opened again after it was unplugged, or a recording
// played again from its start). Ids start at 1 at the least.
#pragma once

#include <cstdint>

namespace crowdscope::depth_node {

class FrameClock {
 public:
  // The device's id and timestamp (microseconds) in, the node's out.
  void stamp(std::uint32_t& id, std::uint64_t& timestamp);

 private:
  bool started_ = false;
  std::uint32_t lastDeviceId_ = 0;
  std::uint64_t lastDeviceTimestamp_ = 0;
  std::uint32_t lastId_ = 0;
  std::uint64_t lastTimestamp_ = 0;
  std::int64_t idShift_ = 0;
  std::int64_t timestampShift_ = 0;
};

}  // namespace crowdscope::depth_node
