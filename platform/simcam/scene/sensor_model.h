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

  // The readings of image rows firstRow..lastRow. trueDepth: their depths in
  // metres (infinite where the ray meets nothing), preceded and followed by the
  // rows above and below where the image has them; depth: their readings in
  // millimetres, 0 for no reading. With the model off the readings are the true
  // depths up to the device's maximum.
  void read(std::uint32_t frameId, int firstRow, int lastRow, const float* trueDepth, std::uint16_t* depth) const;

 private:
  SensorModel model_;
  InstructionSet instructions_;
};

}  // namespace crowdscope::simcam
