// Scenes whose people walk through each other or through the room are told
// apart from sound ones, and a scene's length is where its last event ends.
#include "simcam/scene_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "case_name.h"
#include "simcam/scene_file.h"

namespace crowdscope::simcam {
namespace {

// Runs findCollisions and sceneLength on small scenes written as YAML, and then on the ready-made
// scene files. The collision table compares the first collision's description as text, so the
// people or object, the time and the place are all pinned to two decimals. The length table checks
// when a scene counts as over. The scene files tie the two together: the length of each one is the
// time over which it is searched for collisions.
struct CollisionCase {
  const char* name;
  const char* scene;
  const char* collision;  // the first one described, or "" for none
};

class Collisions : public ::testing::TestWithParam<CollisionCase> {};

TEST_P(Collisions, AreFoundWithTheirPeopleTimeAndPlace) {
  const Scene scene = parseScene(GetParam().scene, GetParam().name);
  // The second argument is how many seconds of the scene to search; 30 s reaches past the latest
  // collision expected in the table, at 6.40 s.
  const std::vector<Collision> collisions = findCollisions(scene, 30);
  if (std::string(GetParam().collision).empty()) {
    // The message is evaluated only when the expectation fails, that is when there is a collision
    // to describe; front() on an empty vector would be undefined.
    EXPECT_TRUE(collisions.empty()) << collisions.front().describe();
  } else {
    // This has to be an ASSERT: it ends the test before front() is called on an empty vector.
    ASSERT_FALSE(collisions.empty());
    EXPECT_EQ(collisions.front().describe(), GetParam().collision);
  }
}

// The near misses sit close to the hits to pin the limits. A 1 m box turned by 45 degrees reaches
// 0.707 m from its centre, so its corner is at x = -0.707: a walker at -0.87 hits it, while one
// stopping at -0.9 stays clear. The crate moves 3.95 m in 3 s, and its carrier walks 3.96 m at
// 1.32 m/s in the same 3 s, staying about 0.3 m behind its centre. Changing the speed or either
// path alone would break that match.
INSTANTIATE_TEST_SUITE_P(
    SceneCheck, Collisions,
    ::testing::Values(
        // Head-on at 5 m/s each: they would meet at 1 s, at the origin.
        CollisionCase{"RunningHeadOn",
                      "people:\n"
                      "  - {id: 1, speed: 5, path: [[-5, 0], [5, 0]]}\n"
                      "  - {id: 2, speed: 5, path: [[5, 0], [-5, 0]]}\n",
                      "people 1 and 2 walk through each other at 0.98 s, at [0.00, 0.00]"},
        CollisionCase{"ChildRunningThroughAnAdultStanding",
                      "people:\n"
                      "  - {id: 4, path: [{at: [0, 3], wait: 5}]}\n"
                      "  - {id: 9, height: 0.9, build: 0.8, speed: 6, path: [[-3, 3], [3, 3]]}\n",
                      "people 4 and 9 walk through each other at 0.46 s, at [-0.11, 3.00]"},
        // Shoulder to shoulder, a few centimetres apart, and one after the other on the same line.
        CollisionCase{"SideBySide",
                      "people:\n"
                      "  - {id: 1, path: [[-0.23, 0], [-0.23, 5]]}\n"
                      "  - {id: 2, path: [[0.23, 0], [0.23, 5]]}\n", ""},
        CollisionCase{"OneAfterTheOther",
                      "people:\n"
                      "  - {id: 1, leave: 2, path: [[0, 0], [0, 3]]}\n"
                      "  - {id: 2, enter: 2, path: [[0, 3], [0, 0]]}\n", ""},
        CollisionCase{"ThroughAWallAtFullSpeed",
                      "walls: [{from: [-4, 6.5], to: [4, 6.5]}, {from: [-4, 2], to: [4, 2]}]\n"
                      "people: [{id: 3, speed: 10, path: [[0, 0], [0, 4]]}]\n",
                      "person 3 walks through walls[1] at 0.19 s, at [0.00, 1.91]"},
        CollisionCase{"IntoATurnedBoxCorner",
                      "boxes: [{center: [0, 3], size: [1, 1, 1], yaw: 45}]\n"
                      "people: [{id: 1, path: [[-2, 3], [-0.6, 3]]}]\n",
                      "person 1 walks through boxes[0] at 0.87 s, at [-0.87, 3.00]"},
        CollisionCase{"PastATurnedBoxCorner",
                      "boxes: [{center: [0, 3], size: [1, 1, 1], yaw: 45}]\n"
                      "people: [{id: 1, path: [[-2, 3], [-0.9, 3]]}]\n", ""},
        CollisionCase{"ThroughAPillar",
                      "pillars: [{center: [0, 4], radius: 0.3}]\n"
                      "people: [{id: 2, path: [[-2, 4], [2, 4]]}]\n",
                      "person 2 walks through pillars[0] at 1.20 s, at [-0.44, 4.00]"},
        CollisionCase{"AroundAPillar",
                      "pillars: [{center: [0, 4], radius: 0.3}]\n"
                      "people: [{id: 2, path: [[-2, 3.4], [2, 3.4]]}]\n", ""},
        // What people push and roll along: the person stops short of the wall,
        // the pushchair does not; a suitcase behind meets the one who follows.
        CollisionCase{"PushchairIntoAWall",
                      "walls: [{from: [-4, 4], to: [4, 4]}]\n"
                      "people: [{id: 5, carries: pushchair, path: [[0, 0], [0, 3.3]]}]\n",
                      "person 5 walks through walls[0] at 2.13 s, at [0.00, 3.66]"},
        CollisionCase{"SuitcaseBeforeTheNextInTheQueue",
                      "people:\n"
                      "  - {id: 1, carries: suitcase, leave: 9, path: [{at: [0, 3], face: 90}]}\n"
                      "  - {id: 2, speed: 1, path: [[-3, 3], [-0.5, 3]]}\n",
                      "people 1 and 2 walk through each other at 1.87 s, at [-0.92, 3.00]"},
        CollisionCase{"WheelchairBesideAPillar",
                      "pillars: [{center: [0, 4], radius: 0.3}]\n"
                      "people: [{id: 2, carries: wheelchair, path: [[-2, 3.3], [2, 3.3]]}]\n",
                      "person 2 walks through pillars[0] at 1.27 s, at [-0.27, 3.30]"},
        // Moving objects count where they stand: a chair pushed from [0, 4] to
        // [2, 4] between 1 and 2 s is in the way at its new place only, a door
        // only while it is shut; while a crate is carried in, its carrier
        // touches it.
        CollisionCase{"IntoAChairWherePushed",
                      "objects: [{kind: box, size: [0.5, 0.5, 0.9], at: [0, 4], moves: [{time: 1}, {time: 2, at: [2, 4]}]}]\n"
                      "people: [{id: 1, enter: 3, path: [[2, 2], [2, 6]]}]\n",
                      "person 1 walks through objects[0] at 4.23 s, at [2.00, 3.60]"},
        CollisionCase{"WhereAChairStoodBeforeItWasPushed",
                      "objects: [{kind: box, size: [0.5, 0.5, 0.9], at: [0, 4], moves: [{time: 1}, {time: 2, at: [2, 4]}]}]\n"
                      "people: [{id: 1, enter: 3, path: [[0, 2], [0, 6]]}]\n", ""},
        CollisionCase{"ThroughADoorShutBehindThem",
                      "walls: [{from: [-4, 6], to: [-0.5, 6]}, {from: [0.5, 6], to: [4, 6]}]\n"
                      "objects: [{kind: door, hinge: [-0.5, 6], edge: [0.5, 6], open: 90, moves: [{time: 4}, {time: 5, open: 0}]}]\n"
                      "people:\n"
                      "  - {id: 1, path: [[0.2, 8], [0.2, 3]]}\n"
                      "  - {id: 2, enter: 5, path: [[0.2, 8], [0.2, 3]]}\n",
                      "person 2 walks through objects[0] at 6.40 s, at [0.20, 6.18]"},
        // Pushed ahead from 1 s to 4 s, set down while its carrier steps back.
        CollisionCase{"CarryingACrateIn",
                      "objects: [{kind: box, size: [0.5, 0.4, 0.4], at: [0, 6], enter: 1,"
                      " moves: [{time: 4, at: [0, 2.05]}, {time: 4.5, at: [0, 2]}]}]\n"
                      "people: [{id: 1, enter: 1, speed: 1.32, path: [[0, 6.3], [0, 2.34], [0, 8]]}]\n", ""}),
    CaseName());

// Person 1 walks up and down between z = 2 and z = 8, passing person 2 at z = 4 and the pillar at
// z = 6 again and again within the 30 s. Exactly two reports show that repeats are dropped. At the
// default pace, about 1.3 m/s by the table above, person 2 is reached after roughly 1.5 s and the
// pillar after nearly 3 s, which fixes the order.
TEST(SceneCheck, ReportsEachPairOnceEarliestFirst) {
  const Scene scene = parseScene(
      "pillars: [{center: [0, 6], radius: 0.3}]\n"
      "people:\n"
      "  - {id: 1, repeat: true, path: [[0, 2], [0, 8]]}\n"
      "  - {id: 2, path: [{at: [0, 4], wait: 20}]}\n",
      "test");
  const std::vector<Collision> collisions = findCollisions(scene, 30);
  ASSERT_EQ(collisions.size(), 2u);
  // A collision between people carries the other one's id in otherPerson, while one with the room
  // names the thing and its index in object.
  EXPECT_EQ(collisions[0].otherPerson, 2);
  EXPECT_EQ(collisions[1].object, "pillars[0]");
  EXPECT_LT(collisions[0].time, collisions[1].time);
}

TEST(SceneCheck, ReadyMadeScenesAreSound) {
  // Counted so that folders without a scene file fail the test at the end instead of passing with
  // nothing checked.
  int scenes = 0;
  for (const char* folder : {CROWDSCOPE_SCENES_DIR, CROWDSCOPE_SITUATION_SCENES_DIR}) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      // Only files directly in the two folders are looked at, and the extension must be exactly
      // .yaml, so a scene saved as .yml would go unchecked.
      if (entry.path().extension() != ".yaml") continue;
      ++scenes;
      const Scene scene = loadSceneFile(entry.path().string());
      // Searching up to the scene's own length covers late events, which a fixed time could cut
      // off in a long scene.
      for (const Collision& collision : findCollisions(scene, sceneLength(scene))) {
        // A failure added here does not stop the loop, so one run lists the collisions of all the
        // scenes.
        ADD_FAILURE() << entry.path().string() << ": " << collision.describe();
      }
    }
  }
  EXPECT_GT(scenes, 0);
}

struct LengthCase {
  const char* name;
  const char* scene;
  // Expected length, counted from the scene's time 0 and not from when the first person enters.
  double seconds;
};

class SceneLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(SceneLength, EndsASecondAfterTheLastEvent) {
  EXPECT_NEAR(sceneLength(parseScene(GetParam().scene, GetParam().name)), GetParam().seconds, 1e-6);
}

// A loop sets the length by itself: 12 s, though someone would leave at 40. Otherwise the latest
// end counts plus one second: entering at 2, walking 4 m at 2 m/s and waiting 3 s ends at 7,
// giving 8. A bump, an object's last move and sunlight without an end get three seconds more: 8 +
// 3 + 1 = 12, 9 + 3 + 1 = 13 and 4 + 3 + 1 = 8. With nobody in, or only someone walking round for
// ever, the length is kOpenSceneSeconds.
INSTANTIATE_TEST_SUITE_P(
    SceneCheck, SceneLength,
    ::testing::Values(
        LengthCase{"Loop", "loop: 12\npeople: [{leave: 40, path: [[0, 3]]}]\n", 12},
        LengthCase{"LastToLeave", "people: [{leave: 40, path: [[0, 3]]}, {leave: 25, path: [[1, 3]]}]\n", 41},
        // Enters at 2, walks 4 m at 2 m/s, waits 3 s at the end of the path.
        LengthCase{"PathDone", "people: [{enter: 2, speed: 2, path: [[0, 2], {at: [0, 6], wait: 3}]}]\n", 8},
        LengthCase{"FloorHiddenToTheEnd", "people: [{leave: 5, path: [[0, 3]]}]\n"
                                          "faults: {floor_hidden: [{from: 4, to: 9}]}\n", 10},
        LengthCase{"BumpedAfterEveryoneLeft", "camera: {bumps: [{time: 8, tilt: 2}]}\n"
                                              "people: [{leave: 5, path: [[0, 3]]}]\n", 12},
        LengthCase{"ABoxPushedAfterEveryoneLeft",
                   "objects: [{kind: box, size: [0.5, 0.5, 0.9], at: [1, 4], moves: [{time: 6}, {time: 9, at: [2, 4]}]}]\n"
                   "people: [{leave: 5, path: [[0, 3]]}]\n", 13},
        LengthCase{"SunlightToItsEnd", "people: [{leave: 5, path: [[0, 3]]}]\n"
                                       "sunlight: [{from: [-1, 3], to: [1, 4], start: 2, end: 9}]\n", 10},
        LengthCase{"SunlightWithoutAnEnd", "people: [{leave: 5, path: [[0, 3]]}]\n"
                                           "sunlight: [{from: [-1, 3], to: [1, 4], start: 4}]\n", 8},
        LengthCase{"NobodyIn", "walls: [{from: [-4, 6.5], to: [4, 6.5]}]\n", kOpenSceneSeconds},
        LengthCase{"WalkingRoundForEver", "people: [{repeat: true, path: [[0, 2], [0, 4]]}]\n",
                   kOpenSceneSeconds},
        LengthCase{"WalkingRoundBesideALongerStay", "people: [{repeat: true, path: [[0, 2], [0, 4]]},"
                                                    " {leave: 50, path: [[1, 3]]}]\n", 51}),
    CaseName());

}  // namespace
}  // namespace crowdscope::simcam
