// The effects of real depth cameras in the sensor model, each shown on a small
// room where its geometry is known.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "camera_rig.h"
#include "case_name.h"
#include "room.h"
#include "simcam/pinhole.h"
#include "simcam/renderer.h"

namespace crowdscope::simcam {
namespace {

// Only the named effects of the profile.
SensorEffects only(bool projectorShadow, bool edgeJitter = false) {
  SensorEffects effects{false, false, false, false, false, false};
  effects.projectorShadow = projectorShadow;
  effects.edgeJitter = edgeJitter;
  return effects;
}

// A level camera 2 m above the ground (no floor) facing a wall; in front of it a
// tall box whose face towards the camera stands `near` metres away: every pixel
// of the box reads `near`, of the wall `far`.
Scene boxBeforeAWall(float near, float far) {
  Scene scene;
  scene.camera = {2.0f, 0, 0};
  scene.floor = false;
  scene.walls = {{{-20, far}, {20, far}, 5}};
  scene.boxes = {{{0, near + 0.15f}, 0.6f, 0.3f, 5, 0}};
  scene.sensor.seed = 4;
  return scene;
}

const Frame& render(const Scene& scene, Frame& frame, std::uint32_t id = 1) {
  Renderer(scene).render(id, id * 33333ull, frame);
  return frame;
}

struct ShadowCase {
  const char* name;
  float near, far;
};

class ProjectorShadow : public ::testing::TestWithParam<ShadowCase> {};

// The projector sits 75 mm to the camera's right: the wall loses its readings in
// a band left of the box, as wide as the two disparities differ, and nowhere else.
TEST_P(ProjectorShadow, LiesLeftOfANearObjectAsWideAsTheBaselineGives) {
  const ShadowCase& c = GetParam();
  Scene scene = boxBeforeAWall(c.near, c.far);
  scene.sensor.enabled = false;
  Frame truth, frame;
  render(scene, truth);
  scene.sensor.enabled = true;
  scene.sensor.effects = only(true);
  render(scene, frame);

  const double width = 0.075 * focalLength() * (1 / c.near - 1 / c.far);
  for (int row = 100; row < 380; row += 7) {
    SCOPED_TRACE("row " + std::to_string(row));
    const std::uint16_t* depth = &frame.depth[row * kWidth];
    const std::uint16_t* trueDepth = &truth.depth[row * kWidth];
    int left = 0;
    while (trueDepth[left] != std::lround(c.near * 1000)) ++left;
    int right = kWidth - 1;
    while (trueDepth[right] != std::lround(c.near * 1000)) --right;
    int shadow = 0;
    while (depth[left - 1 - shadow] == 0) ++shadow;
    EXPECT_LT(std::fabs(shadow - width), 1.0) << "the band left of the box, " << width << " pixels by the geometry";
    // Right of the box only the edge's own pixel may lose its reading.
    EXPECT_NE(depth[right + 2], 0);
    for (int column = 0; column < left - 1 - shadow; ++column) ASSERT_NE(depth[column], 0) << column;
  }
}

INSTANTIATE_TEST_SUITE_P(Distances, ProjectorShadow,
                         ::testing::Values(ShadowCase{"PersonAt2BeforeAWallAt4", 2.0f, 4.0f},
                                           ShadowCase{"Near", 1.0f, 3.0f}, ShadowCase{"CloseToTheWall", 3.0f, 3.5f}),
                         CaseName());

// Dark, glossy and glass surfaces give no reading, and take nothing from the
// readings around them.
// A frame reads nothing where `blind` says so and reads as `reference` does
// everywhere else; returns how many pixels are blind.
int expectBlindExactlyWhere(const Frame& frame, const Frame& reference, const std::vector<bool>& blind) {
  int blindPixels = 0;
  for (int p = 0; p < kPixels; ++p) {
    blindPixels += blind[p];
    if (blind[p] ? frame.depth[p] != 0 : frame.depth[p] != reference.depth[p]) {
      ADD_FAILURE() << "pixel " << p << (blind[p] ? " reads" : " differs");
      break;
    }
  }
  return blindPixels;
}

TEST(Materials, GiveNoReadingThereAndOnlyThere) {
  Scene scene;
  scene.camera = {1.6f, 15, 0};
  scene.walls = {{{-6, 5}, {6, 5}, 3}};
  scene.windows = {{{-2, 5}, {-0.5f, 5}, 0.9f, 2.2f}};
  scene.floorPatches = {{{0.5f, 2.5f}, {1.5f, 3.5f}, Material::glossy}};
  scene.boxes = {{{-1, 3}, 0.5f, 0.5f, 0.8f, 0, Material::dark}};
  scene.sensor.effects = only(true);
  Scene matte = scene;
  matte.windows.clear();
  matte.floorPatches.clear();
  matte.boxes[0].material = Material::matte;

  RoomImage room;
  renderRoom(scene, CameraRig(scene.camera), room);
  Frame frame, reference;
  render(scene, frame);
  render(matte, reference);
  std::vector<bool> blind(kPixels);
  for (int p = 0; p < kPixels; ++p) blind[p] = room.material[p] != static_cast<std::uint8_t>(Material::matte);
  EXPECT_GT(expectBlindExactlyWhere(frame, reference, blind), 10000) << "pixels of the three materials";
}

// Sunlight blinds the sensor on its patch of floor, for its time, and not on a
// person who stands in it.
TEST(Sunlight, BlindsItsPatchOfFloorForItsTime) {
  Scene scene;
  scene.camera = {2.0f, 25, 0};
  scene.walls = {{{-6, 6}, {6, 6}, 3}};
  Person person;
  person.id = 1;
  person.path = {{{0.3f, 3.0f}, 100}};
  scene.people = {person};
  scene.sensor.effects = only(true);
  Scene sunless = scene;
  scene.sunlight = {{{-1, 2.5f}, {1, 3.5f}, {1, 2}}};

  RoomImage room;
  renderRoom(scene, CameraRig(scene.camera), room);
  for (const double t : {0.5, 1.5, 2.5}) {
    SCOPED_TRACE("at " + std::to_string(t) + " s");
    const auto id = static_cast<std::uint32_t>(t * 30);
    Frame frame, reference;
    render(scene, frame, id);
    render(sunless, reference, id);
    std::vector<bool> blind(kPixels);
    for (int p = 0; p < kPixels; ++p) blind[p] = t > 1 && t < 2 && room.sunlit[p] && reference.personIds[p] == 0;
    const int blindPixels = expectBlindExactlyWhere(frame, reference, blind);
    if (t > 1 && t < 2) {
      EXPECT_GT(blindPixels, 5000);
    }
  }
}

// A structured-light edge moves by a pixel from frame to frame: about a quarter
// of the time the background pixel beside it reads the near side. The person map
// follows: it labels exactly the readings that show the person.
TEST(EdgeJitter, MovesEdgesByAPixelAndThePersonMapFollows) {
  Scene scene = boxBeforeAWall(2.5f, 5.0f);
  scene.boxes.clear();
  Person person;
  person.id = 1;
  person.path = {{{0, 2.5f}, 100}};
  scene.people = {person};
  scene.sensor.enabled = false;
  Frame truth;
  render(scene, truth);
  scene.sensor.enabled = true;
  scene.sensor.effects = only(false, true);
  int rows = 0, outwards = 0, changes = 0;
  std::vector<int> lastEdge(kHeight, -1);
  for (std::uint32_t id = 1; id <= 8; ++id) {
    Frame frame;
    render(scene, frame, id);
    for (int p = 0; p < kPixels; ++p) {
      const bool near = frame.depth[p] != 0 && frame.depth[p] < 4000;
      ASSERT_EQ(frame.personIds[p] == 1, near) << "pixel " << p << ", frame " << id;
    }
    for (int row = 2; row < kHeight - 2; ++row) {
      const std::uint16_t* shown = &truth.personIds[row * kWidth];
      int edge = kWidth - 1, trueEdge = kWidth - 1;
      while (trueEdge > 0 && shown[trueEdge] != 1) --trueEdge;
      while (edge > 0 && frame.personIds[row * kWidth + edge] != 1) --edge;
      // Rows where the body is wide and its side upright: the rows beside have
      // the body at the same columns.
      if (trueEdge < 4 || shown[trueEdge - 3] != 1) continue;
      const auto upright = [&](int other) {
        return shown[other * kWidth + trueEdge] == 1 && shown[other * kWidth + trueEdge + 1] != 1 &&
               shown[other * kWidth + trueEdge - 3] == 1;
      };
      if (!upright(-1) || !upright(1)) continue;
      ++rows;
      ASSERT_LE(std::abs(edge - trueEdge), 1) << "row " << row << ", frame " << id;
      outwards += edge > trueEdge;
      changes += lastEdge[row] >= 0 && edge != lastEdge[row];
      lastEdge[row] = edge;
    }
  }
  EXPECT_NEAR(double(outwards) / rows, 0.25, 0.07);
  EXPECT_GT(changes, rows / 4) << "edges that moved from one frame to the next";
}

// The camera faces a wall `distance` away that fills the view.
Scene facingAWall(float distance, SensorProfile profile, float range = 8.0f) {
  Scene scene;
  scene.camera = {25.0f, 0, 0};
  scene.floor = false;
  scene.walls = {{{-50, distance}, {50, distance}, 50}};
  scene.sensor.profile = profile;
  scene.sensor.range = range;
  scene.sensor.seed = 8;
  return scene;
}

double shareOfReadings(const Frame& frame) {
  return static_cast<double>(std::count_if(frame.depth.begin(), frame.depth.end(), [](auto d) { return d != 0; })) /
         kPixels;
}

// Holes grow with the square of the distance, and towards the end of the range
// the readings fade out instead of stopping at a line.
TEST(Dropouts, GrowWithDistanceAndFadeOutAtTheEndOfTheRange) {
  const struct {
    float distance, range;
    double low, high;  // share of pixels with a reading
  } cases[] = {
      {2.0f, 8.0f, 0.993, 0.997}, {4.0f, 8.0f, 0.975, 0.985},  // 0.5 % and 2 % holes
      {4.1f, 5.0f, 0.97, 0.99},   {4.6f, 5.0f, 0.3, 0.7},     {4.95f, 5.0f, 0.0, 0.05},
  };
  for (const SensorProfile profile : {SensorProfile::structuredLight, SensorProfile::timeOfFlight}) {
    for (const auto& c : cases) {
      Frame frame;
      render(facingAWall(c.distance, profile, c.range), frame);
      const double share = shareOfReadings(frame);
      EXPECT_GE(share, c.low) << c.distance << " m, range " << c.range;
      EXPECT_LE(share, c.high) << c.distance << " m, range " << c.range;
      // Holes are blocks of 2 x 2 pixels.
      for (int p = 0; p < kPixels; ++p) {
        const int block = (p / kWidth) / 2 * 2 * kWidth + (p % kWidth) / 2 * 2;
        const bool whole = frame.depth[block] == 0 && frame.depth[block + 1] == 0 &&
                           frame.depth[block + kWidth] == 0 && frame.depth[block + kWidth + 1] == 0;
        ASSERT_TRUE(frame.depth[p] != 0 || whole) << "pixel " << p << " at " << c.distance << " m";
      }
    }
  }
}

// The time-of-flight error grows with the distance: sigma 1.5 mm per metre.
TEST(TimeOfFlight, NoiseGrowsWithTheDistance) {
  for (const float distance : {1.0f, 4.0f}) {
    Frame frame;
    render(facingAWall(distance, SensorProfile::timeOfFlight), frame);
    double sum = 0, squares = 0;
    int readings = 0;
    for (std::uint16_t d : frame.depth) {
      if (d == 0) continue;
      ++readings;
      sum += d;
      squares += double(d) * d;
    }
    const double mean = sum / readings;
    const double sigma = std::sqrt(squares / readings - mean * mean);
    EXPECT_NEAR(mean, distance * 1000, 1.0) << distance << " m";
    EXPECT_NEAR(sigma, 1.5 * distance, 0.3 + 0.1 * distance) << distance << " m";
  }
}

// Along a depth edge a time-of-flight pixel mixes both sides: its reading lies
// between the two depths. There is no projector, and no shadow.
TEST(TimeOfFlight, FlyingPixelsLieBetweenTheDepthsOfTheirEdge) {
  Scene scene = boxBeforeAWall(2.0f, 4.0f);
  scene.sensor.profile = SensorProfile::timeOfFlight;
  scene.sensor.effects = {false, false, false, false, true, false};
  const double margin = 4 * 0.0015 * 4000;  // four sigmas at the wall
  int between = 0;
  for (std::uint32_t id = 1; id <= 3; ++id) {
    Frame frame;
    render(scene, frame, id);
    for (std::uint16_t d : frame.depth) {
      ASSERT_NE(d, 0);
      ASSERT_GT(d, 2000 - margin);
      ASSERT_LT(d, 4000 + margin);
      between += d > 2000 + margin && d < 4000 - margin;
    }
  }
  // The box's two sides, each a pixel on either side of the edge, over most rows.
  EXPECT_GT(between, 3 * 2 * 2 * 480 * 0.8);
}

// Near a concave corner (where a wall stands on the floor) time of flight reads
// too far, by up to about 2 cm, and away from it not at all.
TEST(TimeOfFlight, MultipathReadsTooFarNearConcaveCorners) {
  Scene scene;
  scene.camera = {1.2f, 20, 0};
  scene.walls = {{{-8, 3}, {8, 3}, 3}};
  scene.sensor.profile = SensorProfile::timeOfFlight;
  scene.sensor.effects = {false, false, false, false, false, true};
  Frame truth, frame;
  scene.sensor.enabled = false;
  render(scene, truth);
  scene.sensor.enabled = true;
  render(scene, frame);
  RoomImage room;
  renderRoom(scene, CameraRig(scene.camera), room);
  // Rows of the floor just before the wall, and of the wall just above the floor.
  double nearCorner = 0, farFromIt = 0;
  int nearCount = 0, farCount = 0;
  const CameraRig rig(scene.camera);
  for (int p = 0; p < kPixels; ++p) {
    if (frame.depth[p] == 0 || truth.depth[p] == 0) continue;
    const Vec3 point = rig.position() + (truth.depth[p] / 1000.0f) * rig.ray(p % kWidth, p / kWidth);
    const float corner = room.isFloor[p] ? 3 - point.z : point.y;
    const double error = double(frame.depth[p]) - truth.depth[p];
    if (corner < 0.05f) nearCorner += error, ++nearCount;
    if (corner > 1.5f) farFromIt += error, ++farCount;
  }
  ASSERT_GT(nearCount, 1000);
  ASSERT_GT(farCount, 1000);
  EXPECT_NEAR(nearCorner / nearCount, 19.0, 2.0) << "mm";
  EXPECT_NEAR(farFromIt / farCount, 0.0, 0.5) << "mm";
}

}  // namespace
}  // namespace crowdscope::simcam
