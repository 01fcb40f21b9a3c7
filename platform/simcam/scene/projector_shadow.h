// The shadow of a structured-light sensor's projector. The projector sits a
// baseline to the camera's right and lights the room along the image's rows: a
// surface point that something nearer hides from the projector gets no pattern,
// so no reading, in a band beside the left edge of each near object as wide as
// the difference of the two disparities (baseline x focal / depth).
#pragma once

#include <cstdint>
#include <vector>

#include "vector_loops/vector_loops.h"

namespace crowdscope::simcam {

constexpr float kProjectorBaseline = 0.075f;  // metres

class ProjectorShadow {
 public:
  explicit ProjectorShadow(InstructionSet instructions);

  // depth: `rows` whole image rows of true depths (metres, infinite where the
  // ray meets nothing); unlit: 1 where the projector cannot light the pixel, else 0.
  void mark(const float* depth, int rows, std::uint8_t* unlit);

 private:
  InstructionSet instructions_;
  std::vector<float> projected_;  // a row's projector columns
};

}  // namespace crowdscope::simcam
