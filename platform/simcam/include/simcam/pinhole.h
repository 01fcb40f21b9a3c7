// The simulated camera's optics: a pinhole that OpenNI's projective/real-world
// conversion inverts exactly. Real-world axes are OpenNI's: x right, y up, z along
// the optical axis, millimetres; depth is z, not the length of the ray.
#pragma once

#include <cmath>

#include "simcam/geometry.h"

namespace crowdscope::simcam {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kPixels = kWidth * kHeight;
constexpr int kFramesPerSecond = 30;
constexpr unsigned kMaxDepth = 10000;  // millimetres

// About 58 degrees; square pixels make the vertical field of view about 45 degrees.
constexpr double kHorizontalFov = 1.0144686707507438;
inline double verticalFov() { return 2.0 * std::atan(0.75 * std::tan(kHorizontalFov / 2.0)); }
// In pixels: about 575.8.
inline double focalLength() {
  static const double focal = kWidth / (2.0 * std::tan(kHorizontalFov / 2.0));
  return focal;
}

// The principal point sits exactly at the image centre, as OpenNI assumes.
constexpr float kPrincipalColumn = kWidth / 2.0f;
constexpr float kPrincipalRow = kHeight / 2.0f;

inline Vec3 projectiveToRealWorld(float column, float row, float depth) {
  const float f = static_cast<float>(focalLength());
  return {(column - kPrincipalColumn) * depth / f, (kPrincipalRow - row) * depth / f, depth};
}

inline Vec3 realWorldToProjective(Vec3 point) {
  const float f = static_cast<float>(focalLength());
  return {kPrincipalColumn + f * point.x / point.z, kPrincipalRow - f * point.y / point.z, point.z};
}

}  // namespace crowdscope::simcam
