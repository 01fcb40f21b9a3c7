// Which foreground the segmenter keeps: readings close enough to trust that
// stand high enough above the floor. It is applied in the background model's
// pass over a row, where each reading is already at hand, so that the
// segmenter's own per-pixel work is only the joining into runs.
#pragma once

#include <cstdint>

#include "vector_loops/vector_loops.h"

namespace crowdscope::people {

// A pixel's foreground flag, 0 or 1. As wide as a reading, so that the
// background model's pass over a row works in one width throughout.
using ForegroundFlag = uint16_t;

struct ForegroundFilter {
  // Height above the floor of the row's pixel at column and depth z:
  //   z * (heightPerColumn[column] + heightPerDepth) + offset.
  const float* heightPerColumn;
  float heightPerDepth;
  float offset;
  float minHeight;
  uint16_t minDepth;

  CROWDSCOPE_LOOP_BODY bool passes(int column, uint16_t z) const {
    return (z >= minDepth) & (z * (heightPerColumn[column] + heightPerDepth) + offset >= minHeight);
  }
};

}  // namespace crowdscope::people
