// Conversion from depth pixels to real-world millimetres, exactly as OpenNI does
// it: X = (x / width - 0.5) * Z * xToZ, Y = (0.5 - y / height) * Z * yToZ.
#pragma once

#include <cstdint>
#include <vector>

#include "vec3.h"

namespace crowdscope::people {

// The camera's field of view as OpenNI caches it: xToZ = 2 tan(hfov / 2),
// yToZ = 2 tan(vfov / 2).
struct FieldOfView {
  float xToZ = 0.0f;
  float yToZ = 0.0f;
};

class Projection {
 public:
  Projection(int width, int height, FieldOfView fov);

  int width() const { return width_; }
  int height() const { return height_; }
  FieldOfView fieldOfView() const { return fov_; }

  // Rebuilds the per-column and per-row factors for a new field of view.
  void setFieldOfView(FieldOfView fov);

  // Real-world X and Y per millimetre of depth, for a column and a row.
  float xPerDepth(int column) const { return xPerDepth_[column]; }
  float yPerDepth(int row) const { return yPerDepth_[row]; }

  Vec3 realWorld(int column, int row, float depth) const {
    return {xPerDepth_[column] * depth, yPerDepth_[row] * depth, depth};
  }

  // The sum of real-world X over pixels of one row, from the sums of their
  // depths and of their columns times their depths.
  double sumX(uint64_t sumColumnDepth, uint64_t sumDepth) const {
    return (static_cast<double>(sumColumnDepth) / width_ - 0.5 * static_cast<double>(sumDepth)) * fov_.xToZ;
  }

  // Focal length in pixels, for turning pixel counts into areas.
  float focalLength() const { return focalLength_; }

  // Square metres that one pixel covers, facing the camera, at a depth in millimetres.
  double pixelArea(float depth) const {
    const double side = depth / focalLength_ * 1e-3;
    return side * side;
  }

 private:
  int width_;
  int height_;
  FieldOfView fov_;
  float focalLength_ = 0;  // kept: the areas of every run and pixel need it
  std::vector<float> xPerDepth_;
  std::vector<float> yPerDepth_;
};

}  // namespace crowdscope::people
