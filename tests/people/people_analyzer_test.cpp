#include "people_analyzer.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "label_coverage.h"
#include "synthetic_room.h"

namespace crowdscope::people {
namespace {

using testing::Coverage;
using testing::Person;
using testing::SyntheticRoom;

constexpr int kWidth = 320;
constexpr int kHeight = 240;

class Labelling : public ::testing::Test {
 protected:
  Labelling() : room_(kWidth, kHeight, 2000, 20), analyzer_(kWidth, kHeight, room_.fieldOfView()) {
    room_.addWall(6000);
    room_.setNoise(3.0f);
  }

  void analyzeFrames(int frames) {
    for (int i = 0; i < frames; ++i) analyzer_.analyze(room_.render().data());
  }

  Coverage coverageOf(uint16_t person) const {
    return testing::coverageOf(room_.truth(), analyzer_.labels(), person);
  }
  int falsePixels() const { return testing::falsePixels(room_.truth(), analyzer_.labels()); }
  std::set<uint16_t> labelsInUse() const {
    return testing::labelsInUse(analyzer_.labels(), kWidth * kHeight);
  }

  SyntheticRoom room_;
  PeopleAnalyzer analyzer_;
};

TEST_F(Labelling, AnEmptyNoisyRoomHasNoUsers) {
  room_.setNoise(6.0f);
  for (int frame = 0; frame < 200; ++frame) {
    analyzer_.analyze(room_.render().data());
    ASSERT_EQ(falsePixels(), 0) << "frame " << frame;
  }
  EXPECT_EQ(analyzer_.tracker().newUsers().count, 0);
}

// Also leaves no labels behind where they were.
TEST_F(Labelling, APersonWalkingInIsLabelledAtOnceAndKeepsTheirNumber) {
  analyzeFrames(5);
  room_.people().push_back({3000, -300});
  analyzeFrames(1);
  EXPECT_EQ(coverageOf(1).label, 1);
  for (int step = 0; step < 40; ++step) {
    room_.people()[0].across += 30;
    analyzeFrames(1);
    const Coverage coverage = coverageOf(1);
    ASSERT_EQ(coverage.label, 1) << "step " << step;
    ASSERT_GT(coverage.fraction, 0.8) << "step " << step;
    ASSERT_EQ(falsePixels(), 0) << "step " << step;
  }
  EXPECT_EQ(labelsInUse(), (std::set<uint16_t>{0, 1}));
}

TEST_F(Labelling, APersonStandingStillStaysLabelled) {
  analyzeFrames(3);
  // They walk in from the left and stand.
  room_.people().push_back({2800, -1000});
  for (; room_.people()[0].across < 0; room_.people()[0].across += 40) analyzeFrames(1);
  for (int frame = 0; frame < 600; ++frame) analyzeFrames(1);
  EXPECT_EQ(coverageOf(1).label, 1);
  EXPECT_GT(coverageOf(1).fraction, 0.8);
}

TEST_F(Labelling, StaticObjectsOfTheEmptyRoomAreNeverLabelled) {
  // Present from the first frame and never moving, a bin and a column display
  // as tall as a person: part of the room.
  room_.people().push_back({3500, 800, 300, 900, false});
  room_.people().push_back({3200, -600, 200, 1800, false});
  analyzeFrames(100);
  EXPECT_EQ(labelsInUse(), (std::set<uint16_t>{0}));
}

TEST_F(Labelling, APersonStandingThereFromTheFirstFrameIsFoundByTheirShape) {
  room_.people().push_back({3000, 300});
  analyzeFrames(1);
  EXPECT_EQ(coverageOf(1).label, 1);
  EXPECT_GT(coverageOf(1).fraction, 0.8);
  analyzeFrames(300);
  EXPECT_EQ(coverageOf(1).label, 1);
  EXPECT_GT(coverageOf(1).fraction, 0.8);
}

TEST_F(Labelling, SomeoneSeenSidewaysFromTheFirstFrameIsFoundByTheirRoundHead) {
  // Seen from the side, the body is hardly wider than the head.
  room_.people().push_back({3000, 300, 120});
  analyzeFrames(1);
  EXPECT_EQ(coverageOf(1).label, 1);
  EXPECT_GT(coverageOf(1).fraction, 0.8);
}

TEST_F(Labelling, APersonPresentFromTheStartIsFoundOnceTheyMove) {
  room_.people().push_back({3000, -800});
  analyzeFrames(10);
  for (int step = 0; step < 30; ++step) {
    room_.people()[0].across += 40;
    analyzeFrames(1);
  }
  EXPECT_EQ(coverageOf(1).label, 1);
  EXPECT_GT(coverageOf(1).fraction, 0.8);
}

TEST_F(Labelling, TouchingPeopleAtDifferentDepthsAreTwoUsers) {
  analyzeFrames(3);
  // Overlapping in the picture, half a metre apart in depth.
  room_.people() = {{2600, -100}, {3100, 150}};
  analyzeFrames(3);
  const Coverage front = coverageOf(1);
  const Coverage back = coverageOf(2);
  EXPECT_NE(front.label, 0);
  EXPECT_NE(back.label, 0);
  EXPECT_NE(front.label, back.label);
  EXPECT_GT(front.fraction, 0.8);
  EXPECT_GT(back.fraction, 0.7);
}

// Where a newcomer's legs show beside those of the person in front, a sensor
// reads depths between the two along the outline, which joins them into one
// body. This puts such readings on the outline below knee height.
void bridgeLegs(SyntheticRoom& room, std::vector<uint16_t>& depth) {
  const std::vector<uint16_t>& truth = room.truth();
  for (int row = 0; row < kHeight; ++row) {
    for (int column = 1; column + 2 < kWidth; ++column) {
      const size_t i = static_cast<size_t>(row) * kWidth + column;
      if (truth[i] == 0 || truth[i + 1] == 0 || truth[i] == truth[i + 1]) continue;
      const Vec3 point = room.projection().realWorld(column, row, depth[i]);
      if (room.floor().signedDistance(point) > 500.0f) continue;
      const int from = depth[i - 1];
      const int to = depth[i + 2];
      depth[i] = static_cast<uint16_t>(from + (to - from) / 3);
      depth[i + 1] = static_cast<uint16_t>(from + 2 * (to - from) / 3);
    }
  }
}

TEST_F(Labelling, SomeoneJoiningTheBodyOfThePersonInFrontIsANewUserAtOnce) {
  analyzeFrames(3);
  room_.people() = {{2600, 0, 220, 1500}};
  analyzeFrames(3);
  const uint16_t front = coverageOf(1).label;
  ASSERT_NE(front, 0);
  // A taller person steps in 45 cm behind, a little to the side.
  room_.people().push_back({3050, 200, 220, 1850});
  for (int frame = 0; frame < 2; ++frame) {
    std::vector<uint16_t> depth = room_.render();
    bridgeLegs(room_, depth);
    analyzer_.analyze(depth.data());
  }
  const Coverage back = coverageOf(2);
  EXPECT_EQ(coverageOf(1).label, front);
  EXPECT_GT(coverageOf(1).fraction, 0.8);
  EXPECT_NE(back.label, 0);
  EXPECT_NE(back.label, front);
  EXPECT_GT(back.fraction, 0.7);
}

TEST_F(Labelling, PeopleWhoMeetSideBySideStaySeparate) {
  analyzeFrames(3);
  room_.people() = {{3000, -1200}, {3000, 1200}};
  analyzeFrames(2);
  const uint16_t left = coverageOf(1).label;
  const uint16_t right = coverageOf(2).label;
  ASSERT_NE(left, right);
  // They walk toward each other until their shoulders touch, then stand.
  for (int step = 0; step < 40; ++step) {
    room_.people()[0].across += 25;
    room_.people()[1].across -= 25;
    analyzeFrames(1);
  }
  analyzeFrames(10);
  EXPECT_EQ(coverageOf(1).label, left);
  EXPECT_EQ(coverageOf(2).label, right);
  EXPECT_GT(coverageOf(1).fraction, 0.8);
  EXPECT_GT(coverageOf(2).fraction, 0.8);
}

// Near the camera a person shows a head: a body without one that appears in
// the middle of the picture (a pushchair, a trolley, a piece of someone) is
// nobody new.
TEST_F(Labelling, AHeadlessBodyAppearingNearbyIsNoNewUser) {
  analyzeFrames(3);
  room_.people().push_back({3000, -400, 300, 1000, false});
  for (int step = 0; step < 20; ++step) {
    room_.people()[0].across += 40;
    analyzeFrames(1);
    ASSERT_EQ(labelsInUse(), (std::set<uint16_t>{0})) << "step " << step;
  }
}

// Black hair gives no readings: the body below the gap where the head would
// be is someone all the same.
TEST_F(Labelling, APersonWhoseHeadGivesNoReadingsIsLabelled) {
  analyzeFrames(3);
  room_.people().push_back({3000, -400});
  room_.people()[0].darkHead = true;
  for (int step = 0; step < 20; ++step) {
    room_.people()[0].across += 40;
    analyzeFrames(1);
  }
  EXPECT_EQ(labelsInUse(), (std::set<uint16_t>{0, 1}));
  EXPECT_GT(coverageOf(1).fraction, 0.8);
}

// Someone stepping out from behind a pillar shows a sliver of their head
// first, narrower than a head: what hides the rest stands in front of them.
TEST_F(Labelling, SomeoneSteppingOutFromBehindAPillarIsLabelledBeforeTheirWholeHeadShows) {
  room_.people().push_back({2500, 0, 300, 2500, false});
  analyzeFrames(3);
  // Behind the pillar's edge (480 mm across, seen at 4 m) up to 70 mm of
  // their head's 230 shows at the last step.
  room_.people().push_back({4000, 0});
  for (float across = 40; across <= 440; across += 40) {
    room_.people()[1].across = across;
    analyzeFrames(1);
  }
  EXPECT_EQ(labelsInUse(), (std::set<uint16_t>{0, 1}));
  EXPECT_GT(coverageOf(2).fraction, 0.8);
}

TEST_F(Labelling, APersonAtTheEdgeOfThePictureIsLabelled) {
  analyzeFrames(3);
  // About a third of the person is inside the picture, at the left edge.
  room_.people().push_back({2500, -1300});
  analyzeFrames(2);
  EXPECT_EQ(coverageOf(1).label, 1);
  EXPECT_GT(coverageOf(1).fraction, 0.8);
}

TEST_F(Labelling, ANewPersonGetsTheLowestFreeNumber) {
  analyzeFrames(3);
  room_.people() = {{2500, -1000}, {2500, 0}, {2500, 1000}};
  analyzeFrames(2);
  ASSERT_EQ(labelsInUse(), (std::set<uint16_t>{0, 1, 2, 3}));
  const uint16_t middle = coverageOf(2).label;
  // The middle person leaves; once their number is given up, the next newcomer takes it.
  room_.people()[1].forward = 20000;
  analyzeFrames(60);
  EXPECT_EQ(analyzer_.tracker().users()[middle - 1].active, false);
  room_.people()[1] = {4000, 0};
  analyzeFrames(2);
  EXPECT_EQ(coverageOf(2).label, middle);
}

// Seen from right above, a child shows little more than the top of the head
// and the shoulders: far less area than the front of the smallest person.
TEST(LabellingFromAbove, AChildWalkingInBelowACameraLookingDownIsLabelledAtOnce) {
  SyntheticRoom room(kWidth, kHeight, 3500, 80);
  room.setNoise(3.0f);
  PeopleAnalyzer analyzer(kWidth, kHeight, room.fieldOfView());
  for (int frame = 0; frame < 5; ++frame) analyzer.analyze(room.render().data());
  room.people().push_back({700, -250, 110, 1100});
  for (int step = 0; step < 10; ++step) {
    room.people()[0].across += 40;
    analyzer.analyze(room.render().data());
  }
  const testing::Coverage coverage = testing::coverageOf(room.truth(), analyzer.labels(), 1);
  EXPECT_EQ(coverage.label, 1);
  EXPECT_GT(coverage.fraction, 0.8);
  EXPECT_EQ(testing::falsePixels(room.truth(), analyzer.labels()), 0);
}

// From high above, the rows across a head cross its dome and are as wide at
// once as those across the top of a bin; but the dome bulges toward the
// camera. Both are hardly narrower than what lies below them: no shoulders.
TEST(LabellingFromAbove, SomeoneStandingFromTheFirstFrameIsFoundByTheDomeOfTheirHeadAndABinIsNot) {
  SyntheticRoom room(kWidth, kHeight, 3500, 65);
  room.setNoise(3.0f);
  room.people() = {{1200, -500, 120}, {1200, 500, 120, 1300, false}};
  PeopleAnalyzer analyzer(kWidth, kHeight, room.fieldOfView());
  for (int frame = 0; frame < 3; ++frame) analyzer.analyze(room.render().data());
  const testing::Coverage person = testing::coverageOf(room.truth(), analyzer.labels(), 1);
  EXPECT_NE(person.label, 0);
  EXPECT_GT(person.fraction, 0.8);
  EXPECT_EQ(testing::coverageOf(room.truth(), analyzer.labels(), 2).label, 0);
}

TEST_F(Labelling, ZeroDepthEverywhereIsHandled) {
  const std::vector<uint16_t> nothing(kWidth * kHeight, 0);
  for (int frame = 0; frame < 3; ++frame) analyzer_.analyze(nothing.data());
  EXPECT_FALSE(analyzer_.hasFloor());
  EXPECT_EQ(labelsInUse(), (std::set<uint16_t>{0}));
}

}  // namespace
}  // namespace crowdscope::people
