// Turns true depths into what a depth camera reads: a structured-light sensor of
// the Kinect class, or a time-of-flight sensor (platform/simcam/README.md names
// the figures and their sources).
#pragma once

#include <cstdint>
#include <vector>

#include "projector_shadow.h"
#include "simcam/renderer.h"
#include "simcam/scene.h"

namespace crowdscope::simcam {

// A band of rows as the sensor sees them. Each pointer points at the band's first
// row; its buffer also holds the rows above and below the band where the image
// has them.
struct SensorView {
  const float* depth;            // true depths, metres, infinite where the ray meets nothing
  const std::uint8_t* material;  // Material
  // The band's rows alone: the room's depths, and its multipath error, which
  // shows where the room does (time of flight; null: none).
  const float* room = nullptr;
  const float* roomMultipath = nullptr;
};

// Where each reading was taken: a depth edge that the sensor moves by a pixel
// shows, at a pixel, what its neighbour shows.
enum ReadingSource : std::uint8_t { fromPixel, fromLeft, fromRight, fromAbove, fromBelow };

class DepthSensor {
 public:
  // instructions: as returned by usableInstructionSet.
  DepthSensor(const SensorModel& model, InstructionSet instructions);

  // The readings of image rows firstRow..lastRow in millimetres, 0 for no
  // reading, and the ReadingSource of each. With the model off the readings are
  // the true depths up to the device's maximum.
  void read(std::uint32_t frameId, int firstRow, int lastRow, const SensorView& view, std::uint16_t* depth,
            std::uint8_t* source);

 private:
  SensorModel model_;
  InstructionSet instructions_;
  ProjectorShadow shadow_;
  std::vector<std::uint8_t> unlit_;  // the band's pixels in the projector's shadow
  std::vector<float> multipath_;     // the band's multipath errors, metres
};

}  // namespace crowdscope::simcam
