#include "floor_finder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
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

// Difference of the camera's height above the planes.
float heightError(const Plane& found, const Plane& truth) {
  return std::fabs(dot(found.normal, found.point) - dot(truth.normal, truth.point));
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
                                           Mounting{3000, 50}, Mounting{4000, 65}, Mounting{3500, 75},
                                           Mounting{2500, 80}, Mounting{3500, 85}));

// Share of the picture within 30 mm of the true floor.
double floorShare(const SyntheticRoom& room, const std::vector<uint16_t>& depth) {
  int onFloor = 0;
  for (int row = 0; row < room.projection().height(); ++row) {
    for (int column = 0; column < room.projection().width(); ++column) {
      const uint16_t z = depth[static_cast<size_t>(row) * room.projection().width() + column];
      onFloor += z != 0 && std::fabs(room.floor().signedDistance(room.projection().realWorld(column, row, z))) < 30.0f;
    }
  }
  return double(onFloor) / depth.size();
}

// A camera facing a wall sees the floor only as a strip along the bottom of the
// picture, here a tenth of it; the wall is a plane as good as the floor, and
// with the camera tilted up it faces the camera from above as a floor would.
struct Strip {
  float height;
  float tilt;
  float wall;
};

class FloorFinderStrips : public ::testing::TestWithParam<Strip> {};

TEST_P(FloorFinderStrips, FindsAFloorSeenOnlyAsAStripInEveryFrame) {
  SyntheticRoom room(320, 240, GetParam().height, GetParam().tilt);
  room.addWall(GetParam().wall);
  room.setNoise(1.5f);
  FloorFinder finder(room.projection());
  ASSERT_NEAR(floorShare(room, room.render()), 0.11, 0.02) << "share";
  for (int frame = 0; frame < 10; ++frame) {
    ASSERT_TRUE(finder.update(room.render().data())) << frame;
    EXPECT_TRUE(finder.isPrecise()) << frame;
    EXPECT_LT(angleBetween(finder.floor().normal, room.floor().normal), 0.5f) << frame;
    EXPECT_LT(offsetError(finder.floor(), room.floor()), 20.0f) << frame;
  }
}

INSTANTIATE_TEST_SUITE_P(CamerasFacingAWall, FloorFinderStrips,
                         ::testing::Values(Strip{1500, 9, 3000}, Strip{2500, 30, 2250},
                                           Strip{800, -5, 3400}));

// A camera hung high and tilted little sees the floor only far away, toward
// the end of its range, where the noise is largest: a strip of 5 or 6 % of the
// picture. One frame of it tells the floor roughly; the floor is told to
// others only once it is known precisely, and after a second, frame after
// frame, it stays where it is.
TEST(FloorFinder, HoldsAFloorSeenOnlyFarAwaySteady) {
  struct Far {
    float height;
    float tilt;
    float range;
  };
  for (const Far far : {Far{2850, 7.5f, 5900}, Far{3300, 10, 6500}}) {
    SCOPED_TRACE(far.height);
    SyntheticRoom room(320, 240, far.height, far.tilt);
    room.setNoise(1.6f);  // a structured-light sensor: 40 mm at 5 m
    FloorFinder finder(room.projection());
    int frames = 0;
    for (int frame = 0; frame < 150; ++frame) {
      std::vector<uint16_t> depth = room.render();
      for (uint16_t& z : depth) z = z > far.range ? 0 : z;
      finder.update(depth.data());
      if (!finder.isPrecise()) continue;
      frames += frame >= 30;
      EXPECT_LT(angleBetween(finder.floor().normal, room.floor().normal), 0.5f) << frame;
      EXPECT_LT(offsetError(finder.floor(), room.floor()), 20.0f) << frame;
    }
    EXPECT_GT(frames, 100);
  }
}

// A camera hung high and steep sees the floor only toward the end of its
// range, where the sensor gives fewer readings the farther it looks: a strip
// of 1 to 2 % of the picture. That serves to tell people's heights (to a few
// centimetres), not to tell others where the floor is: it is followed but not
// reported, until more of it shows.
TEST(FloorFinder, FollowsAFloorSeenOnlyAsASmallStripButReportsItOnceMoreShows) {
  SyntheticRoom room(320, 240, 4400, 37);
  const std::vector<uint16_t> noiseless = room.render();
  room.setNoise(1.6f);
  const float range = 5150.0f;
  const float fading = 1000.0f;  // millimetres before the end of the range
  std::minstd_rand random(7);
  std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
  const auto fade = [&](std::vector<uint16_t> depth) {
    for (size_t i = 0; i < depth.size(); ++i) {
      if (uniform(random) * fading >= range - noiseless[i]) depth[i] = 0;
    }
    return depth;
  };
  ASSERT_NEAR(floorShare(room, fade(room.render())), 0.015, 0.007) << "share";
  FloorFinder finder(room.projection());
  int found = 0;
  for (int frame = 0; frame < 60; ++frame) {
    found += finder.update(fade(room.render()).data());
    EXPECT_FALSE(finder.isPrecise()) << frame;
    if (!finder.found()) continue;
    EXPECT_LT(angleBetween(finder.floor().normal, room.floor().normal), 1.5f) << frame;
    EXPECT_LT(heightError(finder.floor(), room.floor()), 60.0f) << frame;
  }
  EXPECT_GT(found, 45);
  for (int frame = 0; frame < 30; ++frame) ASSERT_TRUE(finder.update(room.render().data())) << frame;
  EXPECT_TRUE(finder.isPrecise());
  EXPECT_FALSE(finder.cameraMoved());
  EXPECT_LT(angleBetween(finder.floor().normal, room.floor().normal), 0.5f);
  EXPECT_LT(offsetError(finder.floor(), room.floor()), 20.0f);
}

// The frames of a strip may all put it a little off (people's feet take from
// it one side): once more of the floor shows, it is told to others only as
// precisely as the frames since know it, never as the strip's frames put it.
TEST(FloorFinder, TellsAFloorThatCameToShowOnlyFromTheFramesSince) {
  constexpr float kTrueHeight = 4400;
  SyntheticRoom strip(320, 240, kTrueHeight - 30, 37);
  SyntheticRoom room(320, 240, kTrueHeight, 37);
  const std::vector<uint16_t> noiseless = strip.render();
  for (SyntheticRoom* r : {&strip, &room}) r->setNoise(1.6f);
  const float range = 5150.0f;
  std::minstd_rand random(7);
  std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
  FloorFinder finder(strip.projection());
  for (int frame = 0; frame < 60 || !finder.found(); ++frame) {
    ASSERT_LT(frame, 90) << "the strip is not found";
    std::vector<uint16_t> depth = strip.render();
    for (size_t i = 0; i < depth.size(); ++i) {
      if (uniform(random) * 1000.0f >= range - noiseless[i]) depth[i] = 0;
    }
    finder.update(depth.data());
  }
  int told = 0;
  for (int frame = 0; frame < 60; ++frame) {
    ASSERT_TRUE(finder.update(room.render().data())) << frame;
    if (!finder.isPrecise()) continue;
    ++told;
    EXPECT_LT(angleBetween(finder.floor().normal, room.floor().normal), 0.5f) << frame;
    EXPECT_LT(offsetError(finder.floor(), room.floor()), 20.0f) << frame;
  }
  EXPECT_GT(told, 30);
}

// Once the floor gives no readings (covered by something the sensor cannot
// see), what lies within its band is the foot of the wall and people's shoes:
// no floor.
TEST(FloorFinder, TakesNeitherTheFootOfAWallNorShoesForTheFloor) {
  SyntheticRoom room(320, 240, 2300, 20);
  room.addWall(6500);
  room.setNoise(1.5f);
  room.people() = {{3800, 200}, {2500, -600}};
  FloorFinder finder(room.projection());
  ASSERT_TRUE(finder.update(room.render().data()));
  for (int frame = 0; frame < 30; ++frame) {
    std::vector<uint16_t> depth = room.render();
    for (int row = 0; row < 240; ++row) {
      for (int column = 0; column < 320; ++column) {
        uint16_t& z = depth[static_cast<size_t>(row) * 320 + column];
        if (z != 0 && room.floor().signedDistance(room.projection().realWorld(column, row, z)) < 30.0f) z = 0;
      }
    }
    EXPECT_FALSE(finder.update(depth.data())) << frame;
  }
}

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

// A visitor knocks the camera: its tilt changes by a degree (too little to
// lose the floor) or by a few; from the first frame on the floor is where it
// now lies. So too below a camera hung high and steep whose range ends soon
// after the floor: there a degree moves no sample of the floor out of the band.
TEST(FloorFinder, FollowsABumpedCameraAtOnce) {
  struct Bump {
    float height;
    float tilt;
    float bump;
    float range;
  };
  for (const Bump bump : {Bump{2300, 20, 1.0f, 8000}, Bump{2300, 20, -1.0f, 8000},
                          Bump{2300, 20, 4.0f, 8000}, Bump{4200, 69, 1.3f, 4400},
                          Bump{4200, 69, -1.3f, 4400}}) {
    SCOPED_TRACE(::testing::Message() << bump.height << " mm, tilt " << bump.tilt << " + " << bump.bump);
    SyntheticRoom before(320, 240, bump.height, bump.tilt);
    SyntheticRoom after(320, 240, bump.height, bump.tilt + bump.bump);
    for (SyntheticRoom* room : {&before, &after}) {
      room->addWall(6500);
      room->setNoise(1.5f);
    }
    const auto render = [&bump](SyntheticRoom& room) {
      std::vector<uint16_t> depth = room.render();
      for (uint16_t& z : depth) z = z > bump.range ? 0 : z;
      return depth;
    };
    FloorFinder finder(before.projection());
    for (int frame = 0; frame < 30; ++frame) ASSERT_TRUE(finder.update(render(before).data()));
    for (int frame = 0; frame < 30; ++frame) {
      ASSERT_TRUE(finder.update(render(after).data())) << frame;
      EXPECT_LT(angleBetween(finder.floor().normal, after.floor().normal), 0.5f) << frame;
      EXPECT_LT(offsetError(finder.floor(), after.floor()), 20.0f) << frame;
    }
  }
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
