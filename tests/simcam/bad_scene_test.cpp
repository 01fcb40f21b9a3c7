// Scene files the camera cannot use: one clear line on standard error naming the
// file, the line and what is wrong, and a failing node creation.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "camera_session.h"

namespace crowdscope::simcam::testing {
namespace {

// One scene text and the message it must cause. The error starts with the line number, counted
// from 1, because the test puts the file name and a colon before it.
struct BadScene {
  const char* name;
  std::string text;
  std::string error;  // what follows "FILE:"
};

// GoogleTest finds this overload by argument type and prints the short name in its messages;
// otherwise it would dump the whole struct, including texts of 100000 characters.
void PrintTo(const BadScene& scene, std::ostream* out) { *out << scene.name; }

// Builds lists just past a limit, such as 101 walls where 100 are allowed, without spelling them
// out.
std::string repeated(const std::string& text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

class BadSceneFile : public ::testing::TestWithParam<BadScene> {};

// The creation status shows that the node was refused, and the captured standard error shows what
// the user is told. Both come from the session's constructor, so nothing has to be started.
TEST_P(BadSceneFile, FailsCreationWithOneLineNamingFileAndLine) {
  CameraSession camera(GetParam().text);
  EXPECT_EQ(camera.creationStatus(), XN_STATUS_BAD_PARAM) << statusText(camera.creationStatus());
  // The message must carry the full path, which differs from run to run because each session has
  // its own registry folder, so it is asked for here.
  const std::string file = camera.registry().cameraConfigDir() + "/scene.yaml";
  // Compares the whole output, so a second line or a stray warning fails the test as much as a
  // wrong message does.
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
        BadScene{"KeyOfAnotherKindOfObject", "objects:\n  - {kind: box, size: [1, 1, 1], at: [0, 3], hinge: [0, 3]}\n",
                 "2: objects[0]: unknown key 'hinge' (known keys: kind, size, at, yaw, material, enter, leave, moves)"},
        BadScene{"KeyframesOutOfOrder", "objects:\n  - kind: door\n    hinge: [0, 5]\n    edge: [1, 5]\n"
                                        "    moves: [{time: 4, open: 90}, {time: 3, open: 0}]\n",
                 "5: objects[0].moves[1].time: must come after 'enter' and the keyframe before"},
        BadScene{"BumpWithoutTime", "camera:\n  bumps:\n    - {tilt: 2}\n", "3: camera.bumps[0]: the key 'time' is missing"},
        BadScene{"CommentThatLostItsHash", "# the camera\n, high above the door\ncamera: {height: 2.3}\n",
                 "2: this line reads as no scene at all (a comment that lost its '#'?)"},
        BadScene{"SecondDocument", "camera: {height: 2.3}\n---\nfloor: false\n",
                 "2: more after the end of the scene (a second YAML document, or text after '...')"},
        BadScene{"TextAfterEndMarker", "camera: {height: 2.3}\n...\nfloor: false\n",
                 "3: more after the end of the scene (a second YAML document, or text after '...')"},
        BadScene{"FrameAndFrames", "faults:\n  fail_updates:\n    - {frame: 3, frames: [4, 5], status: 1}\n",
                 "3: faults.fail_updates[0].frames: give either 'frame' or 'frames', not both"},
        BadScene{"EntryAtTheLoopsEnd", "loop: 10\npeople:\n  - {enter: 10, leave: 15, path: [[0, 3]]}\n",
                 "3: people[0].enter: 10 s is not before the end of the loop at 10 s, so it never happens"},
        BadScene{"FloorHiddenAfterTheLoop", "loop: 10\nfaults:\n  floor_hidden:\n    - {from: 12, to: 14}\n",
                 "4: faults.floor_hidden[0].from: 12 s is not before the end of the loop at 10 s, so it never happens"},
        BadScene{"LongValue", "pacing: " + std::string(100000, 'x') + "\n",
                 "1: pacing: expected real-time or unpaced, got '" + std::string(40, 'x') + "... (100000 characters)'"},
        BadScene{"NestedTooDeep", "walls: " + std::string(3000, '[') + "\n",
                 "2: nested deeper than the YAML reader allows (500 levels)"},
        BadScene{"TooManyWalls", "walls:\n" + repeated("  - {from: [0, 5], to: [1, 5]}\n", 101),
                 "2: walls: 101 entries, more than the 100 that a scene may hold here"},
        BadScene{"MorePeopleThanAllowed", "people:\n" + repeated("  - {leave: 5, path: [[0, 3]]}\n", 1001),
                 "2: people: 1001 entries, more than the 1000 that a scene may hold here"},
        BadScene{"TooManyWaypoints", "people:\n  - path:\n" + repeated("    - [0, 3]\n", 1001),
                 "3: people[0].path: 1001 entries, more than the 1000 that a scene may hold here"}),
    CaseName());

// What the config folder's scene.yaml is, and the line its camera gives.
struct BadSceneFileEntry {
  const char* name;
  // Receives the config folder, puts something unusable at scene.yaml in it, and gives the message
  // without the "simulated camera: " prefix. It has to be a function because the folder is not
  // known until the session has made its registry.
  std::function<std::string(const std::string& folder)> make;  // returns the expected line
};

// Without it GoogleTest would print the bytes of the std::function instead of the case's name.
void PrintTo(const BadSceneFileEntry& entry, std::ostream* out) { *out << entry.name; }

class SceneFileEntry : public ::testing::TestWithParam<BadSceneFileEntry> {};

// Covers entries that fail before any YAML is read, so the expected messages name a path but no
// line. A hang here would mean that the camera opened something that blocks.
TEST_P(SceneFileEntry, FailsCreationWithOneLineAndDoesNotWait) {
  // Declared before the session because the lambda fills it while the constructor runs. By the
  // time the constructor returns, it holds the expected message.
  std::string expected;
  CameraSession camera([&](const crowdscope::testing::PrivateRegistry& registry) {
    expected = GetParam().make(registry.cameraConfigDir());
  });
  EXPECT_EQ(camera.creationStatus(), XN_STATUS_BAD_PARAM) << statusText(camera.creationStatus());
  EXPECT_EQ(camera.errorOutput(), "simulated camera: " + expected + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Entries, SceneFileEntry,
    ::testing::Values(
        BadSceneFileEntry{"Folder",
                          [](const std::string& folder) {
                            // The name exists but is a directory, so a check for existence alone
                            // would not catch it.
                            std::filesystem::create_directory(folder + "/scene.yaml");
                            return folder + "/scene.yaml: is a folder, not a scene file";
                          }},
        BadSceneFileEntry{"DanglingLink",
                          [](const std::string& folder) {
                            // The first argument is the target and the second the link. The target
                            // is never created, and the message names it and not scene.yaml, since
                            // that is the file the user has to supply.
                            std::filesystem::create_symlink(folder + "/gone.yaml", folder + "/scene.yaml");
                            return folder + "/gone.yaml: cannot open the scene file: No such file or directory";
                          }},
        BadSceneFileEntry{"NamedPipe",
                          [](const std::string& folder) {
                            // Nobody writes to this pipe, so a plain blocking open for reading
                            // would wait forever. The camera has to look at the file type first.
                            mkfifo((folder + "/scene.yaml").c_str(), 0600);
                            return folder + "/scene.yaml: is not a regular file, so it cannot be a scene file";
                          }},
        BadSceneFileEntry{"TooLarge",
                          [](const std::string& folder) {
                            // The padding is one long YAML comment, so only the size is wrong. The
                            // temporary stream closes at the end of the statement, which puts all
                            // bytes on disk before the camera looks.
                            std::ofstream(folder + "/scene.yaml") << "floor: true\n" << std::string(1 << 20, '#');
                            // "floor: true" and its newline are 12 bytes, and 1 << 20 is 1048576,
                            // which makes 1048588.
                            return folder + "/scene.yaml: 1048588 bytes, more than the 1048576 that a scene file may hold";
                          }}),
    CaseName());

TEST(SceneFile, ThroughALinkErrorsNameTheLinkedFile) {
  // Declared before the session so that it is destroyed after it, and the linked file stays in
  // place as long as the camera is open.
  TemporaryFolder users;
  const std::string file = users.path() + "/lobby.yaml";
  std::ofstream(file) << "camera: {height: 2.3}\npacing: fast\n";
  CameraSession camera([&](const crowdscope::testing::PrivateRegistry& registry) { registry.linkSceneFile(file); });
  EXPECT_EQ(camera.creationStatus(), XN_STATUS_BAD_PARAM) << statusText(camera.creationStatus());
  EXPECT_EQ(camera.errorOutput(),
            "simulated camera: " + file + ":2: pacing: expected real-time or unpaced, got 'fast'\n");
}

// The two paths fail at different steps: the first cannot be created because its folder is
// missing, while /dev/full opens normally and refuses every write with "No space left on device".
// The second case therefore needs the camera to check a write during creation, not just the open.
TEST(SceneFile, TruthFileThatCannotBeWrittenFailsCreation) {
  for (const auto& [path, error] : {std::pair{"/nonexistent-folder/truth.txt",
                                              "cannot create the ground-truth file /nonexistent-folder/truth.txt: "
                                              "No such file or directory"},
                                    std::pair{"/dev/full", "cannot write the ground-truth file /dev/full: "
                                                           "No space left on device"}}) {
    CameraSession camera(std::string("truth: {path: ") + path + "}\n");
    // The scene itself is valid here, so the status is the general error and not the bad parameter
    // that faulty scenes give.
    EXPECT_EQ(camera.creationStatus(), XN_STATUS_ERROR) << statusText(camera.creationStatus());
    EXPECT_EQ(camera.errorOutput(), std::string("simulated camera: ") + error + "\n");
  }
}

// An empty text selects the built-in scene, which must load without a word on standard error and
// then deliver a usable frame.
TEST(SceneFile, WithoutOneTheBuiltInSceneIsShown) {
  CameraSession camera("");
  // An assertion that stops the test, because the calls below need a valid context and depth node.
  ASSERT_EQ(camera.creationStatus(), XN_STATUS_OK) << statusText(camera.creationStatus());
  EXPECT_EQ(camera.errorOutput(), "");
  ASSERT_EQ(camera.start(), XN_STATUS_OK);
  ASSERT_EQ(camera.waitForFrame(), XN_STATUS_OK);
  const XnDepthPixel* map = xnGetDepthMap(camera.depth());
  int readings = 0;
  // A depth of 0 means no reading. The loop counts the others over a 640 by 480 map, 307200 pixels
  // in all.
  for (int p = 0; p < 640 * 480; ++p) readings += map[p] != 0;
  // About 65 percent of the pixels, which leaves room for holes and shadows but rules out an empty
  // or mostly blank frame.
  EXPECT_GT(readings, 200000);
}

}  // namespace
}  // namespace crowdscope::simcam::testing
