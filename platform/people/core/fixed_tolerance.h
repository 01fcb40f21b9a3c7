// A depth tolerance in 16-bit fixed point, for vectorised per-pixel loops:
// base + perSquare * z^2 as base + (z^2 / 2^16) * (perSquare * 2^32) / 2^16,
// within 2 mm of DepthTolerance::at. It stays below 2^15 millimetres at every
// depth, so that differences within it fit 16-bit arithmetic.
#pragma once

#include <algorithm>
#include <cstdint>

#include "depth_tolerance.h"
#include "vector_loops/vector_loops.h"

namespace crowdscope::people {

class FixedTolerance {
 public:
  static constexpr float kMax = 32767.0f;

  explicit FixedTolerance(DepthTolerance tolerance)
      : base_(static_cast<uint16_t>(std::clamp(tolerance.base, 0.0f, kMax))),
        // At the farthest depth, 65535 mm, (z^2 / 2^16) * scale / 2^16 is about scale.
        scale_(static_cast<uint16_t>(
            std::clamp(tolerance.perSquareMetre * 1e-6f * 4294967296.0f, 0.0f, kMax - base_))) {}

  CROWDSCOPE_LOOP_BODY uint16_t at(uint16_t depth) const {
    const uint16_t square = static_cast<uint16_t>((uint32_t{depth} * depth) >> 16);
    return static_cast<uint16_t>(base_ + ((uint32_t{square} * scale_) >> 16));
  }

 private:
  uint16_t base_;
  uint16_t scale_;
};

}  // namespace crowdscope::people
