// How far apart two depth readings may be and still count as the same surface.
// Depth cameras that triangulate lose precision with the square of the distance.
#pragma once

namespace crowdscope::people {

struct DepthTolerance {
  float base;           // millimetres at any distance
  float perSquareMetre; // millimetres more per square metre of depth

  float at(float depth) const { return base + perSquareMetre * depth * depth * 1e-6f; }
};

}  // namespace crowdscope::people
