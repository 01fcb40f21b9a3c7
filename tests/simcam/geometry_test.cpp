// What the camera renders, checked through OpenNI's own projective to real-world
// conversion: the floor lands where the scene puts it, and nearer things hide
// farther ones.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "camera_session.h"

namespace crowdscope::simcam::testing {
namespace {

constexpr int kPixels = 640 * 480;

// The first frame of a camera showing sceneText.
std::vector<XnDepthPixel> firstFrame(const std::string& sceneText) {
  CameraSession camera(sceneText);
  EXPECT_EQ(camera.creationStatus(), XN_STATUS_OK) << statusText(camera.creationStatus());
  EXPECT_EQ(camera.start(), XN_STATUS_OK);
  EXPECT_EQ(camera.waitForFrame(), XN_STATUS_OK);
  const XnDepthPixel* map = xnGetDepthMap(camera.depth());
  return std::vector<XnDepthPixel>(map, map + kPixels);
}

struct FloorCase {
  const char* name;
  double height, tilt, roll;  // metres, degrees
  bool sensorModel;
};

class FloorPixels : public ::testing::TestWithParam<FloorCase> {};

// Depth error the sensor model allows at a depth in mm: five sigma of its noise
// plus one disparity step, stretched by the ray's slant.
double allowedError(double depth, bool sensorModel) {
  if (!sensorModel) return 1.0;  // rounding to whole millimetres
  const double sigma = 1.6e-6 * depth * depth;
  const double step = depth * depth / (75.0 * 575.8 * 8);
  return 1.3 * (5 * sigma + step);
}

TEST_P(FloorPixels, ConvertBackOntoTheConfiguredFloor) {
  const FloorCase c = GetParam();
  std::ostringstream scene;
  scene << "camera: {height: " << c.height << ", tilt: " << c.tilt << ", roll: " << c.roll << "}\n"
        << "sensor: {model: " << (c.sensorModel ? "on" : "off") << ", seed: 5, range: 8}\n"
        << "pacing: unpaced\n";
  CameraSession camera(scene.str());
  ASSERT_EQ(camera.creationStatus(), XN_STATUS_OK) << statusText(camera.creationStatus());
  ASSERT_EQ(camera.start(), XN_STATUS_OK);
  ASSERT_EQ(camera.waitForFrame(), XN_STATUS_OK);
  const XnDepthPixel* map = xnGetDepthMap(camera.depth());

  std::vector<XnPoint3D> projective;
  for (int p = 0; p < kPixels; ++p) {
    if (map[p] != 0) projective.push_back({static_cast<float>(p % 640), static_cast<float>(p / 640), static_cast<float>(map[p])});
  }
  ASSERT_GT(projective.size(), 50000u) << "too little floor in view to judge";
  std::vector<XnPoint3D> world(projective.size());
  ASSERT_EQ(xnConvertProjectiveToRealWorld(camera.depth(), static_cast<XnUInt32>(projective.size()),
                                           projective.data(), world.data()),
            XN_STATUS_OK);

  // The world's up direction in the camera's axes, for a camera tilted down by
  // `tilt` and rolled clockwise by `roll`; the floor lies `height` below the lens.
  const double t = c.tilt * M_PI / 180, r = c.roll * M_PI / 180;
  const double up[3] = {-std::sin(r) * std::cos(t), std::cos(r) * std::cos(t), -std::sin(t)};
  double sum = 0;
  int outside = 0;
  for (std::size_t i = 0; i < world.size(); ++i) {
    const double distance = up[0] * world[i].X + up[1] * world[i].Y + up[2] * world[i].Z + c.height * 1000;
    sum += distance;
    if (std::fabs(distance) > allowedError(world[i].Z, c.sensorModel)) ++outside;
  }
  EXPECT_EQ(outside, 0) << "pixels off the floor, of " << world.size();
  EXPECT_NEAR(sum / static_cast<double>(world.size()), 0.0, c.sensorModel ? 3.0 : 0.3) << "mean distance, mm";
}

INSTANTIATE_TEST_SUITE_P(
    Cameras, FloorPixels,
    ::testing::Values(FloorCase{"ExactDepths", 2.3, 20, 0, false}, FloorCase{"SensorModel", 2.3, 20, 0, true},
                      FloorCase{"SteepAndRolled", 3.5, 55, 10, false}, FloorCase{"LowRolledLeft", 0.9, 8, -12, true}),
    CaseName());

struct OcclusionCase {
  const char* name;
  const char* behind;  // scene lines of what is hidden
  const char* front;   // the person added in front of it
};

class Occlusion : public ::testing::TestWithParam<OcclusionCase> {};

// Every pixel that a person added to the scene changes must come nearer.
TEST_P(Occlusion, APersonHidesWhatIsBehindIt) {
  const std::string common =
      "camera: {height: 2.3, tilt: 20}\n"
      "sensor: {model: off}\n"
      "pacing: unpaced\n"
      "walls: [{from: [-4, 5], to: [4, 5], height: 3}]\n";
  const std::string behind = common + GetParam().behind;
  const auto before = firstFrame(behind);
  const auto after = firstFrame(behind + GetParam().front);

  int changed = 0, fartherAfter = 0, wallHidden = 0;
  for (int p = 0; p < kPixels; ++p) {
    if (after[p] == before[p]) continue;
    ++changed;
    if (before[p] != 0 && after[p] > before[p]) ++fartherAfter;
    if (before[p] > 4500 && after[p] != 0 && after[p] < before[p] - 1000) ++wallHidden;
  }
  EXPECT_GT(changed, 2000) << "the person in front barely shows";
  EXPECT_EQ(fartherAfter, 0) << "pixels that got farther when a person stepped in front";
  EXPECT_GT(wallHidden, 500) << "the person hides little of the wall";
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, Occlusion,
    ::testing::Values(
        OcclusionCase{"InFrontOfAWall", "people:\n", "  - {id: 1, leave: 100, path: [[0, 3]]}\n"},
        OcclusionCase{"InFrontOfAnotherPerson", "people:\n  - {id: 2, leave: 100, path: [[0.1, 4.2]]}\n",
                      "  - {id: 1, leave: 100, path: [[0, 3]]}\n"}),
    CaseName());

}  // namespace
}  // namespace crowdscope::simcam::testing
