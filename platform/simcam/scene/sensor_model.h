// Turns true depths into what a structured-light sensor of the Kinect class reads.
#pragma once

#include <cstdint>
#include <vector>

#include "simcam/scene.h"

namespace crowdscope::simcam {

class DepthSensor {
 public:
  explicit DepthSensor(const SensorModel& model);

  // trueDepth: kPixels depths in metres (infinite where the ray meets nothing).
  // depth: kPixels readings in millimetres, 0 for no reading. With the model off
  // the readings are the true depths up to the device's maximum.
  void read(std::uint32_t frameId, const float* trueDepth, std::uint16_t* depth);

 private:
  void markDepthEdges(const float* trueDepth);

  SensorModel model_;
  std::vector<std::uint8_t> atEdge_;  // kPixels, 1 next to a jump in depth
  std::vector<float> steps_;          // kPixels, measured disparity in steps
};

}  // namespace crowdscope::simcam
