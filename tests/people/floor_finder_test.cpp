#include "floor_finder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "synthetic_room.h"

namespace crowdscope::people {
namespace {

using testing::SyntheticRoom;

constexpr float kDegreesPerRadian = 57.2957795f;

float angleBetween(Vec3 a, Vec3 b) {
  return std::acos(std::fmin(1.0f, dot(a, b))) * kDegreesPerRadian;
}

// Distance between the planes where the camera looks: at the truth's point.
float offsetError(const Plane& found, const Plane& truth) {
  return std::fabs(found.signedDistance(truth.point));
}

struct Mounting {
  float height;
  float tilt;
};

class FloorFinderMountings : public ::testing::TestWithParam<Mounting> {};

TEST_P(FloorFinderMountings, FindsTheFloorThroughNoiseAndPeople) {
  SyntheticRoom room(320, 240, GetParam().height, GetParam().tilt);
  room.setNoise(1.5f);
  room.people() = {{2500, -400}, {3200, 600}};
  FloorFinder finder(room.projection());
  for (int frame = 0; frame < 5; ++frame) ASSERT_TRUE(finder.update(room.render().data()));
  EXPECT_LT(angleBetween(finder.floor().normal, room.floor().normal), 0.5f);
  EXPECT_LT(offsetError(finder.floor(), room.floor()), 20.0f);
}

INSTANTIATE_TEST_SUITE_P(CameraHeightsAndTilts, FloorFinderMountings,
                         ::testing::Values(Mounting{500, 3}, Mounting{1200, 15}, Mounting{2000, 30},
                                           Mounting{3000, 50}, Mounting{4000, 65}));

TEST(FloorFinder, PrefersTheFloorToAWallThatFillsMoreOfThePicture) {
  // The floor shows in the lower quarter of the picture, the wall above it.
  SyntheticRoom room(320, 240, 1500, 10);
  room.addWall(4000);
  room.setNoise(1.5f);
  FloorFinder finder(room.projection());
  ASSERT_TRUE(finder.update(room.render().data()));
  EXPECT_LT(angleBetween(finder.floor().normal, room.floor().normal), 0.5f);
}

TEST(FloorFinder, ReportsNoFloorWithoutDepthAndFindsItAgainWhenItReturns) {
  SyntheticRoom room(160, 120, 2000, 20);
  FloorFinder finder(room.projection());
  const std::vector<uint16_t> nothing(160 * 120, 0);
  EXPECT_FALSE(finder.update(nothing.data()));

  ASSERT_TRUE(finder.update(room.render().data()));
  int framesToLose = 0;
  while (finder.update(nothing.data())) ASSERT_LT(++framesToLose, 5);
  EXPECT_FALSE(finder.found());

  EXPECT_TRUE(finder.update(room.render().data()));
  EXPECT_LT(angleBetween(finder.floor().normal, room.floor().normal), 0.5f);
}

TEST(FloorFinder, FindsNoFloorInAWallAlone) {
  // Looking level at a wall 80 cm away: the wall fills the picture, no floor shows.
  SyntheticRoom room(160, 120, 1000, 0);
  room.addWall(800);
  FloorFinder finder(room.projection());
  for (int frame = 0; frame < 3; ++frame) EXPECT_FALSE(finder.update(room.render().data()));
}

}  // namespace
}  // namespace crowdscope::people
