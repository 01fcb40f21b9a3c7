// Writes the users' numbers into the label map, run by run, and sums what each
// user received. A component shared by several users is split pixel by pixel,
// each pixel going to the user whose predicted position on the floor is nearest;
// a user whose share would be a sliver gives it up to the others. Only the
// pixels labelled the frame before are cleared, not the whole map.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "projection.h"
#include "segmenter.h"
#include "user_tracker.h"

namespace crowdscope::people {

class LabelWriter {
 public:
  LabelWriter(const Projection& projection, size_t pixelCount, float minShare);

  // labels holds the previous frame's labels, as this wrote them (or zeros).
  void write(const std::vector<Run>& runs, const uint16_t* depth, const Plane* floor,
             UserTracker& tracker, uint16_t* labels, UserPixelSums& sums);

 private:
  void settleShares(const std::vector<Run>& runs, const uint16_t* depth, const Plane* floor,
                    UserTracker& tracker, uint16_t* labels);
  void prepareGround(const Plane* floor, const UserTracker& tracker);
  int nearestOwner(int column, int row, uint16_t depth, UserMask owners) const;

  const Projection& projection_;
  float minShare_;
  // Floor coordinates (u, v) of pixel (column, row) at depth z are
  // z * (uPerColumn[column] + uPerRow[row]), and the same for v; the users'
  // predicted places in the same coordinates.
  std::vector<float> uPerColumn_, vPerColumn_, uPerRow_, vPerRow_;
  std::array<float, kMaxUsers> userU_{}, userV_{};
  // Shared components of the frame and the pixels each user would get of them.
  struct Share {
    int32_t component;
    std::array<uint32_t, kMaxUsers> pixels;
  };
  std::array<Share, 2 * kMaxUsers> shares_;
  int shareCount_ = 0;
  // The stretches of the map labelled the frame before, [begin, end) pixels.
  struct Span {
    uint32_t begin, end;
  };
  std::vector<Span> labelled_;
};

}  // namespace crowdscope::people
