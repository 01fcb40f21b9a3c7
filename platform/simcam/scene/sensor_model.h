// Turns true depths into what a structured-light sensor of the Kinect class reads.
#pragma once

#include <cstdint>

#include "simcam/renderer.h"
#include "simcam/scene.h"

namespace crowdscope::simcam {

class DepthSensor {
 public:
  // instructions: as returned by usableInstructionSet.
  DepthSensor(const SensorModel& model, InstructionSet instructions);

  // trueDepth: kPixels depths in metres (infinite where the ray meets nothing).
  // depth: kPixels readings in millimetres, 0 for no reading. With the model off
  // the readings are the true depths up to the device's maximum.
  void read(std::uint32_t frameId, const float* trueDepth, std::uint16_t* depth) const;

 private:
  SensorModel model_;
  InstructionSet instructions_;
};

}  // namespace crowdscope::simcam
