#include "head_finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "segmenter.h"
#include "synthetic_room.h"

namespace crowdscope::people {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

// Flat shapes facing the camera, painted over an empty room: each covers the
// pixels whose point at its depth lies within its reach across and in height.
struct Cutout {
  float depth;
  float left, right;    // millimetres across
  float bottom, top;    // millimetres above the floor
  bool reads = true;    // false: no readings there, as a dark top gives
};

class WhatGoesOnAbove : public ::testing::Test {
 protected:
  WhatGoesOnAbove() : room_(kWidth, kHeight, 2000, 20), heads_(room_.projection(), kWidth * kHeight) {
    room_.addWall(6000);
  }

  // The heads found in the room with the shapes painted in; the legs' round
  // top is a disc of radius 70 mm on a 300 mm wide body.
  void paint(const std::vector<Cutout>& cutouts) {
    depth_ = room_.render();
    for (int row = 0; row < kHeight; ++row) {
      for (int column = 0; column < kWidth; ++column) {
        for (const Cutout& cutout : cutouts) {
          const Vec3 point = room_.projection().realWorld(column, row, cutout.depth);
          const float height = room_.floor().signedDistance(point);
          if (point.x < cutout.left || point.x > cutout.right || height < cutout.bottom || height > cutout.top) continue;
          depth_[static_cast<size_t>(row) * kWidth + column] = cutout.reads ? static_cast<uint16_t>(cutout.depth) : 0;
        }
      }
    }
    segmenter_.segmentAboveFloor(depth_.data(), room_.floor());
    heads_.find(depth_.data(), segmenter_.runs(), segmenter_.links(), segmenter_.components().size(), room_.floor());
  }

  // The head found lowest, where the legs' top is.
  const Head* lowestHead() const {
    const std::vector<Head>& all = heads_.heads();
    const auto lowest = std::min_element(all.begin(), all.end(),
                                         [](const Head& a, const Head& b) { return a.height < b.height; });
    return lowest == all.end() ? nullptr : &*lowest;
  }

  testing::SyntheticRoom room_;
  Segmenter segmenter_{room_.projection()};
  HeadFinder heads_;
  std::vector<uint16_t> depth_;
};

// Legs below a top that reads nothing show a round top of their own; what
// shows above it, across the missing readings, tells whether the body goes on
// there (their own torso, at their depth) or the top is a person's own (the
// room, someone well behind, or nothing at all: black hair before a far wall,
// where the sensor's specks do not count).
TEST_F(WhatGoesOnAbove, TheBodyAboveAGapOfMissingReadingsAtItsDepthGoesOn) {
  const Cutout legs{2800, -150, 150, 0, 900};
  const Cutout legsTop{2800, -70, 70, 900, 1000};
  const Cutout gap{2800, -250, 250, 1000, 1180, false};
  struct Case {
    const char* what;
    std::vector<Cutout> above;
    bool goesOn;
  };
  const std::vector<Case> cases = {
      {"own torso at the legs' depth", {gap, {2750, -250, 250, 1180, 1500}}, true},
      {"someone a metre behind", {gap, {3800, -250, 250, 1180, 1500}}, false},
      {"nothing but missing readings", {{2800, -250, 250, 1000, 3000, false}}, false},
      {"a speck in missing readings", {{2800, -250, 250, 1000, 3000, false}, {2800, -10, 10, 1100, 1120}}, false},
      {"the room", {}, false},
  };
  for (const Case& c : cases) {
    std::vector<Cutout> cutouts = c.above;
    cutouts.insert(cutouts.begin(), {legs, legsTop});
    paint(cutouts);
    const Head* top = lowestHead();
    ASSERT_NE(top, nullptr) << c.what;
    EXPECT_NEAR(top->height, 1000.0f, 60.0f) << c.what;
    EXPECT_EQ(heads_.goesOnAbove(*top), c.goesOn) << c.what;
  }
}

}  // namespace
}  // namespace crowdscope::people
