// Scene files the camera cannot use: one clear line on standard error naming the
// file, the line and what is wrong, and a failing node creation.
#include <gtest/gtest.h>

#include <utility>

#include "camera_session.h"

namespace crowdscope::simcam::testing {
namespace {

struct BadScene {
  const char* name;
  const char* text;
  const char* error;  // what follows "FILE:"
};

class BadSceneFile : public ::testing::TestWithParam<BadScene> {};

TEST_P(BadSceneFile, FailsCreationWithOneLineNamingFileAndLine) {
  CameraSession camera(GetParam().text);
  EXPECT_EQ(camera.creationStatus(), XN_STATUS_BAD_PARAM) << statusText(camera.creationStatus());
  const std::string file = camera.registry().cameraConfigDir() + "/scene.yaml";
  EXPECT_EQ(camera.errorOutput(), "simulated camera: " + file + ":" + GetParam().error + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, BadSceneFile,
    ::testing::Values(
        BadScene{"NotYaml", "camera: {height: 2.3\npeople: [\n", "2: not valid YAML: end of map flow not found"},
        BadScene{"NotAMapping", "- 1\n- 2\n", "1: the scene: expected a mapping of keys, got a list"},
        BadScene{"UnknownKey", "camera:\n  hieght: 2.3\n",
                 "2: camera: unknown key 'hieght' (known keys: height, tilt, roll, bumps)"},
        BadScene{"KeyTwice", "camera: {height: 2.3}\nfloor: true\ncamera: {tilt: 30}\n",
                 "3: the key 'camera' is given twice"},
        BadScene{"NotANumber", "people:\n  - path: [[0, 3]]\n    leave: 5\n    speed: fast\n",
                 "4: people[0].speed: expected a number, got 'fast'"},
        BadScene{"OutOfRange", "camera: {height: 2.3, tilt: 120}\n",
                 "1: camera.tilt: expected a number from -90 to 90, got 120"},
        BadScene{"MissingPath", "people:\n  - {id: 1, leave: 5}\n", "2: people[0]: the key 'path' is missing"},
        BadScene{"BadWaypoint", "people:\n  - leave: 5\n    path: [[0, 3], [1]]\n",
                 "3: people[0].path[1]: expected a floor point [x, z] in metres, got a list"},
        BadScene{"DuplicateId", "people:\n  - {id: 1, leave: 5, path: [[0, 3]]}\n  - {id: 1, leave: 5, path: [[1, 3]]}\n",
                 "3: people[1].id: the id 1 is used twice"},
        BadScene{"PersonWithoutTime", "people:\n  - path: [[0, 3]]\n",
                 "2: people[0].path: the person would leave at once: give a 'wait', a 'leave' time or more waypoints"},
        BadScene{"FaultWithoutStatus", "faults:\n  fail_updates:\n    - {frame: 3}\n",
                 "3: faults.fail_updates[0]: the key 'status' is missing"},
        BadScene{"UnknownPacing", "pacing: fast\n", "1: pacing: expected real-time or unpaced, got 'fast'"},
        BadScene{"UnknownMaterial", "walls:\n  - {from: [0, 5], to: [1, 5], material: wood}\n",
                 "2: walls[0].material: expected matte or dark or glossy or glass, got 'wood'"},
        BadScene{"EffectOfTheOtherProfile", "sensor:\n  profile: time-of-flight\n  effects: {projector_shadow: off}\n",
                 "3: sensor.effects (time-of-flight): unknown key 'projector_shadow' (known keys: flying_pixels, "
                 "multipath, distance_holes, range_fade)"},
        BadScene{"BumpWithoutTime", "camera:\n  bumps:\n    - {tilt: 2}\n", "3: camera.bumps[0]: the key 'time' is missing"}),
    CaseName());

TEST(SceneFile, TruthFileThatCannotBeWrittenFailsCreation) {
  for (const auto& [path, error] : {std::pair{"/nonexistent-folder/truth.txt",
                                              "cannot create the ground-truth file /nonexistent-folder/truth.txt: "
                                              "No such file or directory"},
                                    std::pair{"/dev/full", "cannot write the ground-truth file /dev/full: "
                                                           "No space left on device"}}) {
    CameraSession camera(std::string("truth: {path: ") + path + "}\n");
    EXPECT_EQ(camera.creationStatus(), XN_STATUS_ERROR) << statusText(camera.creationStatus());
    EXPECT_EQ(camera.errorOutput(), std::string("simulated camera: ") + error + "\n");
  }
}

TEST(SceneFile, WithoutOneTheBuiltInSceneIsShown) {
  CameraSession camera("");
  ASSERT_EQ(camera.creationStatus(), XN_STATUS_OK) << statusText(camera.creationStatus());
  EXPECT_EQ(camera.errorOutput(), "");
  ASSERT_EQ(camera.start(), XN_STATUS_OK);
  ASSERT_EQ(camera.waitForFrame(), XN_STATUS_OK);
  const XnDepthPixel* map = xnGetDepthMap(camera.depth());
  int readings = 0;
  for (int p = 0; p < 640 * 480; ++p) readings += map[p] != 0;
  EXPECT_GT(readings, 200000);
}

}  // namespace
}  // namespace crowdscope::simcam::testing
