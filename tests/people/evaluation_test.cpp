// The module against the simulated camera's ground truth, scene by scene. The
// limits sit just under what the module reaches, so that a regression fails.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "emulation.h"
#include "evaluation.h"

namespace crowdscope::evaluate {
namespace {

struct SceneLimits {
  const char* scene;  // relative to the source tree
  int frames;         // 0: the whole scene
  double minMota;
  uint64_t maxSwitches;
  uint64_t maxFalseUsers;
  int maxFramesToLabel;
};

std::ostream& operator<<(std::ostream& out, const SceneLimits& limits) { return out << limits.scene; }

// The floor, on every scene that shows one.
constexpr double kMaxFloorAngle = 0.06;  // degrees
constexpr double kMaxFloorOffset = 3.0;  // millimetres

class SceneEvaluation : public ::testing::TestWithParam<SceneLimits> {};

// The scene's file name without its folder and extension.
std::string sceneName(const ::testing::TestParamInfo<SceneLimits>& scene) {
  const std::string path = scene.param.scene;
  const std::string file = path.substr(path.rfind('/') + 1);
  return file.substr(0, file.find('.'));
}

TEST_P(SceneEvaluation, MeetsItsLimits) {
  const SceneLimits& limits = GetParam();
  std::ifstream file(std::string(CROWDSCOPE_SOURCE_DIR) + "/" + limits.scene);
  ASSERT_TRUE(file) << "cannot read " << limits.scene;
  std::stringstream text;
  text << file.rdbuf();

  const Evaluation evaluation = evaluateScene(text.str(), limits.frames);
  const Report& report = evaluation.report;
  printReport(report, limits.scene);
  EXPECT_EQ(evaluation.failedWaits, 0);
  EXPECT_GE(report.mota(), limits.minMota);
  EXPECT_LE(report.switches, limits.maxSwitches);
  EXPECT_LE(report.falseUsers, limits.maxFalseUsers);
  EXPECT_LE(report.maxFramesToLabel, limits.maxFramesToLabel);
  EXPECT_LE(report.maxFramesToLabelAtStart, limits.maxFramesToLabel);
  EXPECT_EQ(report.peopleNeverLabelled, 0);
  EXPECT_EQ(report.floorMissedFrames, 0u);
  EXPECT_EQ(report.floorFalseFrames, 0u);
  EXPECT_LE(report.maxFloorAngle, kMaxFloorAngle);
  EXPECT_LE(report.maxFloorOffset, kMaxFloorOffset);
}

const SceneLimits kScenes[] = {
    {"platform/simcam/scenes/default.yaml", 900, 0.982, 0, 5, 1},
    {"platform/simcam/scenes/crowd_16.yaml", 600, 0.972, 7, 32, 4},
    {"platform/simcam/scenes/side_by_side_and_crossing.yaml", 600, 0.991, 0, 0, 0},
    {"platform/simcam/scenes/standing_minute.yaml", 1800, 0.999, 0, 0, 0},
    {"platform/simcam/scenes/empty_room_noise.yaml", 1800, 1.0, 0, 0, 0},
    {"platform/simcam/scenes/high_steep_camera.yaml", 600, 0.981, 0, 0, 2},
    {"platform/simcam/scenes/low_tilted_camera.yaml", 600, 0.991, 0, 0, 0},
    {"platform/simcam/scenes/floor_hidden.yaml", 600, 0.999, 0, 0, 0},
};

// Situations of their own (tools/evaluate/scenes/situations), each isolating
// one way in which people are hard to tell apart or to keep.
const SceneLimits kSituations[] = {
    {"tools/evaluate/scenes/situations/arms_raised_at_start.yaml", 0, 0.768, 2, 76, 0},
    {"tools/evaluate/scenes/situations/adults_close_at_start.yaml", 0, 0.998, 0, 0, 0},
    {"tools/evaluate/scenes/situations/bending_and_crouching.yaml", 0, 0.705, 0, 4, 9},
    {"tools/evaluate/scenes/situations/broad_people.yaml", 0, 0.866, 5, 74, 4},
    {"tools/evaluate/scenes/situations/child_beside_adult_walking.yaml", 0, 0.972, 4, 5, 4},
    {"tools/evaluate/scenes/situations/children_passing_adults.yaml", 0, 0.994, 0, 0, 1},
    {"tools/evaluate/scenes/situations/children_standing_at_start.yaml", 0, 0.998, 0, 0, 0},
    {"tools/evaluate/scenes/situations/crate_set_down_where_someone_stood.yaml", 0, 0.796, 0, 87, 1},
    {"tools/evaluate/scenes/situations/dark_tops_standing_and_walking.yaml", 0, 0.999, 0, 0, 0},
    {"tools/evaluate/scenes/situations/furniture_person_sized.yaml", 0, 0.994, 0, 0, 0},
    {"tools/evaluate/scenes/situations/group_entering_together.yaml", 0, 0.923, 3, 5, 0},
    {"tools/evaluate/scenes/situations/heads_above_view_at_start.yaml", 0, 0.754, 0, 15, 242},
    {"tools/evaluate/scenes/situations/heads_at_top_of_view_at_start.yaml", 0, 0.998, 0, 0, 0},
    {"tools/evaluate/scenes/situations/hidden_behind_another.yaml", 0, 0.969, 0, 31, 2},
    {"tools/evaluate/scenes/situations/standing_at_counter_at_start.yaml", 0, 0.179, 0, 164, 0},
    {"tools/evaluate/scenes/situations/standing_at_side_edges_at_start.yaml", 0, 1.0, 0, 0, 0},
    {"tools/evaluate/scenes/situations/standing_behind_counter_at_start.yaml", 0, 0.999, 0, 0, 0},
    {"tools/evaluate/scenes/situations/standing_behind_someone_at_start.yaml", 0, 1.0, 0, 0, 0},
    {"tools/evaluate/scenes/situations/standing_far_at_start.yaml", 0, 0.999, 0, 0, 0},
    {"tools/evaluate/scenes/situations/things_moved_and_left.yaml", 0, 0.839, 0, 173, 0},
    {"tools/evaluate/scenes/situations/wall_under_window_askew_at_start.yaml", 0, 1.0, 0, 0, 0},
};

// All of them natively; under emulation, where a scene takes minutes, those
// at the given places alone.
template <std::size_t count>
std::vector<SceneLimits> evaluated(const SceneLimits (&all)[count], std::vector<std::size_t> underEmulation) {
  if (!testing::kUnderEmulation) return {std::begin(all), std::end(all)};
  std::vector<SceneLimits> sample;
  for (std::size_t index : underEmulation) sample.push_back(all[index]);
  return sample;
}

// Under emulation the crowd, the crossing pair and a group entering together.
INSTANTIATE_TEST_SUITE_P(Scenes, SceneEvaluation, ::testing::ValuesIn(evaluated(kScenes, {1, 2})), sceneName);
INSTANTIATE_TEST_SUITE_P(Situations, SceneEvaluation, ::testing::ValuesIn(evaluated(kSituations, {10})), sceneName);

// Someone stepping in just behind a person who walks a small loop: where their
// legs meet in depth, the two make one body, which the one in front would
// otherwise hold until they walk apart.
const char* const kNewcomerRightBehind = R"(
camera: {height: 2.3, tilt: 20}
walls:
  - {from: [-4, 6.5], to: [4, 6.5], height: 3}
people:
  - {id: 1, leave: 10, height: 1.55, build: 0.9, speed: 0.8, repeat: true,
     path: [[-1.8, 3.0], [-1.2, 3.0], [-1.2, 3.5], [-1.8, 3.5]]}
  - {id: 2, enter: 2.0, leave: 10, height: 1.8, build: 0.9, speed: 0.8, repeat: true,
     path: [[-1.8, 3.9], [-1.2, 3.9], [-1.2, 4.4], [-1.8, 4.4]]}
sensor: {model: on, seed: 19}
)";

TEST(NewcomerEvaluation, SomeoneRightBehindAnotherIsLabelledOnEntering) {
  const Evaluation evaluation = evaluateScene(kNewcomerRightBehind, 300);
  const Report& report = evaluation.report;
  printReport(report, "newcomer right behind another");
  EXPECT_EQ(evaluation.failedWaits, 0);
  EXPECT_LE(report.maxFramesToLabel, 1);
  EXPECT_EQ(report.peopleNeverLabelled, 0);
  EXPECT_EQ(report.switches, 0u);
  EXPECT_EQ(report.falseUsers, 0u);
  EXPECT_GE(report.mota(), 0.992);
}

}  // namespace
}  // namespace crowdscope::evaluate
