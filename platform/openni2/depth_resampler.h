// Turns a device's depth picture into the node's: 640 x 480 millimetres. A
// picture of another size is scaled to it by taking the nearest pixel; OpenNI's
// projective conversion works on the picture's fractions, so the field of view
// holds for the scaled picture too.
#pragma once

#include <cstdint>
#include <vector>

namespace crowdscope::openni2 {

class DepthResampler {
 public:
  // unitsPerMillimetre: 1 for pixels in mm, 10 for pixels in 100 micrometres.
  DepthResampler(int width, int height, int unitsPerMillimetre);

  int width() const { return width_; }
  int height() const { return height_; }
  // rows: `height` rows of `width` pixels, strideBytes apart.
  void convert(const std::uint16_t* rows, int strideBytes, std::uint16_t* out) const;

 private:
  int width_, height_, unitsPerMillimetre_;
  std::vector<int> sourceColumn_;  // for each column of the node's picture
  std::vector<int> sourceRow_;     // for each row
};

}  // namespace crowdscope::openni2
