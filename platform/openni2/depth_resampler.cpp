/*
 * Scales a depth picture to the node's size by nearest pixel and its values to millimetres. The
 * constructor works out the source column and row of each target pixel once, and convert() looks
 * them up for every picture.
 */
#include "depth_resampler.h"

#include <cstring>

#include "depth_node/frame_source.h"

namespace crowdscope::openni2 {

using depth_node::kHeight;
using depth_node::kWidth;

DepthResampler::DepthResampler(int width, int height, int unitsPerMillimetre)
    : width_(width), height_(height), unitsPerMillimetre_(unitsPerMillimetre), sourceColumn_(kWidth), sourceRow_(kHeight) {
  // Takes the source pixel under the target pixel's centre. From 320 columns, x = 2 gives 5 * 320
  // / 1280 = 1 and x = 639 gives 319, so the index stays below width.
  for (int x = 0; x < kWidth; ++x) sourceColumn_[x] = (2 * x + 1) * width / (2 * kWidth);
  for (int y = 0; y < kHeight; ++y) sourceRow_[y] = (2 * y + 1) * height / (2 * kHeight);
}

void DepthResampler::convert(const std::uint16_t* rows, int strideBytes, std::uint16_t* out) const {
  const auto* bytes = reinterpret_cast<const unsigned char*>(rows);
  const bool sameSize = width_ == kWidth && height_ == kHeight;
  for (int y = 0; y < kHeight; ++y) {
    const auto* row = reinterpret_cast<const std::uint16_t*>(bytes + std::size_t(sourceRow_[y]) * strideBytes);
    std::uint16_t* target = out + std::size_t(y) * kWidth;
    if (sameSize && unitsPerMillimetre_ == 1) {
      std::memcpy(target, row, kWidth * sizeof(std::uint16_t));
    } else if (sameSize) {
      // The division drops the fraction: 12345 tenths become 1234 mm.
      for (int x = 0; x < kWidth; ++x) target[x] = std::uint16_t(row[x] / unitsPerMillimetre_);
    } else {
      for (int x = 0; x < kWidth; ++x) target[x] = std::uint16_t(row[sourceColumn_[x]] / unitsPerMillimetre_);
    }
  }
}

}  // namespace crowdscope::openni2
