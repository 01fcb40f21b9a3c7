/*
 * Fills per-column and per-row tables of real-world offset per millimetre of depth, so converting
 * a pixel takes just multiplications.
 */
#include "projection.h"

namespace crowdscope::people {

Projection::Projection(int width, int height, FieldOfView fov)
    : width_(width), height_(height), xPerDepth_(width), yPerDepth_(height) {
  setFieldOfView(fov);
}

void Projection::setFieldOfView(FieldOfView fov) {
  fov_ = fov;
  focalLength_ = static_cast<float>(width_) / fov.xToZ;
  for (int column = 0; column < width_; ++column) {
    xPerDepth_[column] = (static_cast<float>(column) / width_ - 0.5f) * fov.xToZ;
  }
  for (int row = 0; row < height_; ++row) {
    // Rows count downward but Y points up: row 0 gives +0.5 * yToZ.
    yPerDepth_[row] = (0.5f - static_cast<float>(row) / height_) * fov.yToZ;
  }
}

}  // namespace crowdscope::people
