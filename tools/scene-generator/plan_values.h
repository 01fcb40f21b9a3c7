// The generator's values as the scene file holds them: lengths in whole
// centimetres, angles and times in tenths, so that a file read back means
// exactly what was planned.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

#include "simcam/scene.h"

namespace crowdscope::scenes {

// Divides by a whole number, so that 37.3 is the number that "37.3" reads as.
inline double quantised(double value, double step) {
  const double perUnit = std::round(1 / step);
  return std::round(value * perUnit) / perUnit;
}
inline float metres(double value) { return static_cast<float>(quantised(value, 0.01)); }
inline float tenths(double value) { return static_cast<float>(quantised(value, 0.1)); }
inline simcam::FloorPoint quantised(simcam::FloorPoint p) { return {metres(p.x), metres(p.z)}; }

inline float distance(simcam::FloorPoint a, simcam::FloorPoint b) { return std::hypot(a.x - b.x, a.z - b.z); }

// A time for the notes in a scene file: "12.5 s".
inline std::string seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", value);
  return text;
}

}  // namespace crowdscope::scenes
