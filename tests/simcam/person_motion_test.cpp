// Where a person of a scene is at a given time: walking, waiting, repeating, leaving.
#include <gtest/gtest.h>

#include <vector>

#include "person_motion.h"
#include "simcam/scene_file.h"

namespace crowdscope::simcam {
namespace {

// Builds one-person scenes from short YAML entries and checks where placePerson puts that person
// at chosen moments. The first table covers presence, floor position, walking and facing along a
// path; the second covers the turn and the posture during a stop. A row needs only the parsed
// person and a time, so its result does not rest on the rows before it. Positions are in metres,
// times in seconds.
struct Expected {
  double time;
  bool present;
  float x, z;        // where, when present
  bool walking;
  float facingX, facingZ;
};

struct MotionCase {
  const char* name;
  const char* person;  // one entry of `people`
  std::vector<Expected> expected;
};

// The instantiated suite is called Paths/PersonMotion, so the plain TEST further down can use the
// name PersonMotion without a clash of fixtures.
class PersonMotion : public ::testing::TestWithParam<MotionCase> {};

TEST_P(PersonMotion, FollowsItsPath) {
  const Scene scene = parseScene(std::string("people:\n  - ") + GetParam().person + "\n", "test");
  for (const Expected& e : GetParam().expected) {
    SCOPED_TRACE("at " + std::to_string(e.time) + " s");
    const Placement placement = placePerson(scene.people.at(0), e.time);
    ASSERT_EQ(placement.present, e.present);
    // An absent person has no place to compare, so the zeros in such rows are only fillers.
    if (!e.present) continue;
    EXPECT_NEAR(placement.position.x, e.x, 1e-4);
    EXPECT_NEAR(placement.position.z, e.z, 1e-4);
    EXPECT_EQ(placement.walking, e.walking);
    EXPECT_NEAR(placement.facing.x, e.facingX, 1e-4);
    EXPECT_NEAR(placement.facing.z, e.facingZ, 1e-4);
  }
}

// Entering counts from its exact time, and at the leave time the person is already gone: present
// at 59.9 s, absent at 60 s. Without a leave time, the first person goes when the path is done, at
// 1 + 2 m / 1 m/s = 3 s. A repeated path is walked there and back: 1 m each way takes 2 s, so
// 100.25 s is 0.25 s into a new round, at x = 0.25.
INSTANTIATE_TEST_SUITE_P(
    Paths, PersonMotion,
    ::testing::Values(
        MotionCase{"EntersWalksAndLeavesAtTheEnd",
                   "{enter: 1, speed: 1, path: [[0, 3], [2, 3]]}",
                   {{0.5, false, 0, 0, false, 0, 0},
                    {1.0, true, 0, 3, true, 1, 0},
                    {2.0, true, 1, 3, true, 1, 0},
                    {3.5, false, 0, 0, false, 0, 0}}},
        MotionCase{"WaitsAtAWaypoint",
                   "{speed: 1, path: [[0, 3], {at: [1, 3], wait: 2}, [1, 4]]}",
                   {{1.5, true, 1, 3, false, 1, 0}, {2.9, true, 1, 3, false, 1, 0}, {3.5, true, 1, 3.5, true, 0, 1}}},
        MotionCase{"StandsAtTheEndUntilItLeaves",
                   "{speed: 1, leave: 10, path: [[0, 3], [0, 4]]}",
                   {{0.5, true, 0, 3.5, true, 0, 1}, {6, true, 0, 4, false, 0, 1}, {10, false, 0, 0, false, 0, 0}}},
        MotionCase{"StandsStillFacingTheCamera",
                   "{leave: 60, path: [[0.5, 3]]}",
                   {{0, true, 0.5, 3, false, 0, -1}, {59.9, true, 0.5, 3, false, 0, -1}, {60, false, 0, 0, false, 0, 0}}},
        MotionCase{"RepeatsItsPathRoundAndRound",
                   "{speed: 1, repeat: true, path: [[0, 3], [1, 3]]}",
                   {{0.5, true, 0.5, 3, true, 1, 0}, {1.5, true, 0.5, 3, true, -1, 0}, {100.25, true, 0.25, 3, true, 1, 0}}}),
    [](const ::testing::TestParamInfo<MotionCase>& testCase) { return std::string(testCase.param.name); });


// At a waypoint a person turns to its heading (half a turn a second) and goes
// into its posture over a second after arriving, and out of it over the last
// second before walking on; appearing there, they are turned and in it already.
TEST(PersonMotion, TurnsAndTakesPosturesWhileWaiting) {
  struct Moment {
    double time;
    float facingX, facingZ;
    Posture posture;
    float depth;
  };
  // The first person arrives at 1 s heading 90 degrees, which is +x. At 1.25 s they have turned 45
  // of the 90 degrees towards 180, giving (0.7071, -0.7071). The depth eases in as 3t² - 2t³, so t
  // = 0.25 gives 0.15625. The wait ends at 5 s, so 4.5 s is halfway out.
  const struct {
    const char* person;
    std::vector<Moment> expected;
  } cases[] = {
      {"{speed: 1, path: [[0, 3], {at: [1, 3], wait: 4, do: crouch, face: 180}, [2, 3]]}",
       {{1.0, 1, 0, Posture::crouch, 0},
        {1.25, 0.7071f, -0.7071f, Posture::crouch, 0.15625f},
        {2.5, 0, -1, Posture::crouch, 1},
        {4.5, 0, -1, Posture::crouch, 0.5f},
        {5.5, 1, 0, Posture::stand, 0}}},
      {"{leave: 10, path: [{at: [0, 3], do: sit, face: 90}]}",
       {{0, 1, 0, Posture::sit, 1}, {9.9, 1, 0, Posture::sit, 1}}},
  };
  for (const auto& c : cases) {
    const Scene scene = parseScene(std::string("people:\n  - ") + c.person + "\n", "test");
    for (const Moment& e : c.expected) {
      SCOPED_TRACE(std::string(c.person) + " at " + std::to_string(e.time) + " s");
      const Placement placement = placePerson(scene.people.at(0), e.time);
      ASSERT_TRUE(placement.present);
      EXPECT_NEAR(placement.facing.x, e.facingX, 1e-3);
      EXPECT_NEAR(placement.facing.z, e.facingZ, 1e-3);
      EXPECT_EQ(placement.posture, e.posture);
      EXPECT_NEAR(placement.postureDepth, e.depth, 1e-3);
    }
  }
}

}  // namespace
}  // namespace crowdscope::simcam
