// A depth tolerance in 16-bit fixed point, for vectorised per-pixel loops, at
// depths up to 2^15 - 1 mm: base + perSquare * z^2 as
// base + (4 (z^2 / 2^16) * (perSquare * 2^30)) / 2^16, within 2 mm of
// DepthTolerance::at. Each product is the high half of a 16-bit one: one
// instruction for 8 or 16 depths (the shift between the two keeps the compiler
// from widening them to 32 bits). It stays below 2^15 mm, so that differences
// within it fit 16-bit arithmetic.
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
        // 4 (z^2 / 2^16) is under 2^16, so the scaled part is under scale.
        scale_(static_cast<uint16_t>(
            std::clamp(tolerance.perSquareMetre * 1e-6f * 1073741824.0f, 0.0f, kMax - base_))) {}

  CROWDSCOPE_LOOP_BODY uint16_t at(uint16_t depth) const {
    const uint16_t square = static_cast<uint16_t>((uint32_t{depth} * depth) >> 16);
    const uint16_t quadruple = static_cast<uint16_t>(square << 2);
    const uint16_t scaled = static_cast<uint16_t>((uint32_t{quadruple} * scale_) >> 16);
    return static_cast<uint16_t>(base_ + scaled);
  }

 private:
  uint16_t base_;
  uint16_t scale_;
};

}  // namespace crowdscope::people
