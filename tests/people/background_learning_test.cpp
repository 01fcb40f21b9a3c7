// What the background learns, seen through the whole analysis of synthetic
// frames: people standing where the camera has no reading behind them, or
// far away close before a wall; things that appear and stay.
#include "people_analyzer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "label_coverage.h"
#include "synthetic_room.h"

namespace crowdscope::people {
namespace {

using testing::coverageOf;
using testing::falsePixels;
using testing::SyntheticRoom;

constexpr int kWidth = 320;
constexpr int kHeight = 240;

class StandingStill : public ::testing::Test {
 protected:
  StandingStill() : room_(kWidth, kHeight, 2000, 20), analyzer_(kWidth, kHeight, room_.fieldOfView()) {
    room_.setNoise(1.8f);
  }

  void analyzeFrames(int frames) {
    for (int i = 0; i < frames; ++i) analyzer_.analyze(room_.render().data());
  }

  // Someone walks in from the left to `forward` straight ahead and stands
  // there; their coverage is checked every frame they stand, and that no
  // label reaches beyond a few pixels along their outline.
  void walkInAndStand(float forward, int frames, double minCoverage) {
    room_.people().push_back({forward, -2000});
    for (; room_.people()[0].across < 0; room_.people()[0].across += 40) analyzeFrames(1);
    const uint16_t label = coverageOf(room_.truth(), analyzer_.labels(), 1).label;
    ASSERT_NE(label, 0);
    for (int frame = 0; frame < frames; ++frame) {
      analyzeFrames(1);
      const testing::Coverage coverage = coverageOf(room_.truth(), analyzer_.labels(), 1);
      ASSERT_EQ(coverage.label, label) << "frame " << frame;
      ASSERT_GT(coverage.fraction, minCoverage) << "frame " << frame;
      ASSERT_LT(falsePixels(room_.truth(), analyzer_.labels()), 10) << "frame " << frame;
    }
  }

  SyntheticRoom room_;
  PeopleAnalyzer analyzer_;
};

// With no wall within the camera's 8 m, the pixels above the floor have
// never had a reading: whoever stands before them is in front of nothing.
TEST_F(StandingStill, BeforeNothingInRange) {
  analyzeFrames(30);
  walkInAndStand(6500, 450, 0.8);
  room_.people().clear();
  analyzeFrames(3);
  EXPECT_EQ(falsePixels(room_.truth(), analyzer_.labels()), 0);
}

// 7.5 m away the noise is half a body deep; standing with their back to the
// wall, a person stays labelled.
TEST_F(StandingStill, CloseBeforeAFarWall) {
  room_.addWall(7500);
  analyzeFrames(30);
  walkInAndStand(7250, 450, 0.7);
}

// A box 1.2 m tall, put down beside someone who walks on, away from the
// camera: it stands still from the moment it appears, so it joins the
// background within 3 s.
TEST(ThingsThatAppear, ABoxPutDownIsUnlabelledWithinThreeSeconds) {
  SyntheticRoom room(kWidth, kHeight, 2000, 20);
  room.addWall(6000);
  room.setNoise(1.8f);
  PeopleAnalyzer analyzer(kWidth, kHeight, room.fieldOfView());
  for (int frame = 0; frame < 30; ++frame) analyzer.analyze(room.render().data());
  room.people() = {{3000, -1500}};
  for (int frame = 0; frame < 30; ++frame, room.people()[0].across += 40) {
    analyzer.analyze(room.render().data());
  }
  room.people().push_back({3000, room.people()[0].across + 500, 250, 1200});
  for (int frame = 0; frame < 90; ++frame, room.people()[0].forward += 20) {
    analyzer.analyze(room.render().data());
    ASSERT_NE(coverageOf(room.truth(), analyzer.labels(), 1).label, 0) << frame;
  }
  EXPECT_EQ(coverageOf(room.truth(), analyzer.labels(), 2).label, 0);
}

// Someone too close to the camera leaves no reading where they stand; once
// they have gone, the wall they hid appears there and stays.
TEST(ThingsThatAppear, AWallThatSomeoneTooCloseHidIsUnlabelledWithinThreeSeconds) {
  SyntheticRoom room(kWidth, kHeight, 2000, 20);
  room.addWall(6000);
  room.setNoise(1.8f);
  PeopleAnalyzer analyzer(kWidth, kHeight, room.fieldOfView());
  std::vector<uint16_t> hidden;
  for (int frame = 0; frame < 60; ++frame) {
    hidden = room.render();
    // The top left quarter reads nothing.
    for (int row = 0; row < kHeight / 2; ++row) {
      std::fill_n(hidden.begin() + static_cast<size_t>(row) * kWidth, kWidth / 2, uint16_t{0});
    }
    analyzer.analyze(hidden.data());
  }
  for (int frame = 0; frame < 90; ++frame) analyzer.analyze(room.render().data());
  for (int frame = 0; frame < 30; ++frame) {
    analyzer.analyze(room.render().data());
    ASSERT_EQ(falsePixels(room.truth(), analyzer.labels()), 0) << frame;
  }
}

}  // namespace
}  // namespace crowdscope::people
