// A depth tolerance tabulated by depth: one load per pixel in scalar loops.
// (Vectorised loops, which cannot look up tables, use FixedTolerance.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "depth_tolerance.h"

namespace crowdscope::people {

class DepthTable {
 public:
  explicit DepthTable(DepthTolerance tolerance) : values_((65536 >> kShift) + 1) {
    for (size_t i = 0; i < values_.size(); ++i) {
      const float value = tolerance.at(static_cast<float>(i << kShift));
      values_[i] = static_cast<uint16_t>(value < 65535.0f ? value : 65535.0f);
    }
  }

  int at(uint16_t depth) const { return values_[depth >> kShift]; }

 private:
  static constexpr int kShift = 4;  // 16 mm steps
  std::vector<uint16_t> values_;
};

}  // namespace crowdscope::people
