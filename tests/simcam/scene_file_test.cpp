// The ready-made scenes and the documented example are valid scene files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "case_name.h"
#include "simcam/scene_file.h"

namespace crowdscope::simcam {
namespace {

// Reads the whole file through its stream buffer, line breaks included, so offsets and comparisons
// work on the full text. A file that cannot be opened gives an empty string instead of an error;
// the callers notice it when their comparison or search fails.
std::string contentsOf(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ReadyMadeScenes, AllParse) {
  int scenes = 0;
  // Looks only at the directory itself, not at subdirectories. A missing directory makes the
  // iterator throw, which fails the test.
  for (const auto& entry : std::filesystem::directory_iterator(CROWDSCOPE_SCENES_DIR)) {
    if (entry.path().extension() != ".yaml") continue;
    ++scenes;
    // EXPECT lets the loop go on after a bad file, so one run names every scene that does not
    // load.
    EXPECT_NO_THROW(loadSceneFile(entry.path().string())) << entry.path();
  }
  // Without this floor the test would pass on a directory with no scenes, since the loop would
  // check nothing.
  EXPECT_GE(scenes, 10);
}

TEST(ReadyMadeScenes, BuiltInSceneIsTheDefaultFile) {
  // The texts must match to the last character: even a changed comment or final line break in
  // default.yaml has to be made in the built-in text too.
  EXPECT_EQ(defaultSceneText(), contentsOf(std::string(CROWDSCOPE_SCENES_DIR) + "/default.yaml"));
  const Scene scene = defaultScene();
  EXPECT_TRUE(scene.paced);
  EXPECT_EQ(scene.loopSeconds, 30);
}

TEST(ReadyMadeScenes, TheExampleInTheReadmeParses) {
  const std::string readme = contentsOf(CROWDSCOPE_SIMCAM_README);
  // The line break belongs to the marker, so skipping its 8 characters lands on the first line of
  // YAML. Only the first such block is tried.
  const std::string opening = "```yaml\n";
  const std::size_t start = readme.find(opening);
  ASSERT_NE(start, std::string::npos) << "no YAML example";
  // Searching from behind the opening keeps its own backticks from being taken for the closing
  // ones. With start 100 and end 150, the YAML is the 42 characters from 108.
  const std::size_t end = readme.find("```", start + opening.size());
  ASSERT_NE(end, std::string::npos) << "the YAML example does not end";
  const Scene scene = parseScene(readme.substr(start + opening.size(), end - start - opening.size()), "README.md");
  // These values pin the documented example, so editing it in the README means updating them here.
  EXPECT_EQ(scene.people.size(), 1u);
  EXPECT_EQ(scene.faults.failedUpdates.size(), 2u);
  EXPECT_EQ(scene.truth.personMapPath, "truth.personmap");
}


struct BadPeople {
  const char* name;
  const char* people;  // the entries of `people:`
  // Compared whole: file name, line, path of the key with indices from 0, and wording.
  const char* error;   // the SceneError's message
};

class BadPeopleKeys : public ::testing::TestWithParam<BadPeople> {};

// Only a SceneError counts; parsing without an error, or throwing another type, fails the case.
TEST_P(BadPeopleKeys, NameTheKeyAndWhatIsWrong) {
  try {
    parseScene(std::string("people:\n") + GetParam().people, "scene.yaml");
    FAIL() << "no error";
  } catch (const SceneError& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, BadPeopleKeys,
    ::testing::Values(
        BadPeople{"UnknownArms", "  - {arms: flap, leave: 5, path: [[0, 3]]}\n",
                  "scene.yaml:2: people[0].arms: expected swing or wave or point or raise or out, got 'flap'"},
        BadPeople{"UnknownThing", "  - {carries: [bag, umbrella], leave: 5, path: [[0, 3]]}\n",
                  "scene.yaml:2: people[0].carries: expected bag or backpack or suitcase or pushchair or wheelchair, "
                  "got 'umbrella'"},
        BadPeople{"ThingTwice", "  - {carries: [backpack, backpack], leave: 5, path: [[0, 3]]}\n",
                  "scene.yaml:2: people[0].carries: 'backpack' is given twice"},
        BadPeople{"OneHandForTwoThings", "  - {carries: [bag, pushchair], leave: 5, path: [[0, 3]]}\n",
                  "scene.yaml:2: people[0].carries: the bag and the pushchair both need the left hand"},
        BadPeople{"ArmsNeedAHandThatHolds", "  - {carries: suitcase, arms: wave, leave: 5, path: [[0, 3]]}\n",
                  "scene.yaml:2: people[0].arms: wave needs the right hand, which holds the suitcase"},
        BadPeople{"WaypointArmsNeedAHandThatHolds",
                  "  - carries: bag\n    path: [{at: [0, 3], wait: 2, arms: raise}]\n",
                  "scene.yaml:3: people[0].path[0].arms: raise needs the left hand, which holds the bag"},
        BadPeople{"UnknownPosture", "  - {path: [{at: [0, 3], wait: 2, do: kneel}]}\n",
                  "scene.yaml:2: people[0].path[0].do: expected stand or sit or crouch or bend or lean, got 'kneel'"},
        BadPeople{"SeatWithoutSitting", "  - {path: [{at: [0, 3], wait: 2, seat: 0.4}]}\n",
                  "scene.yaml:2: people[0].path[0].seat: a seat's height is for 'do: sit'"},
        BadPeople{"WheelchairUserCrouching", "  - {carries: wheelchair, path: [{at: [0, 3], wait: 2, do: crouch}]}\n",
                  "scene.yaml:2: people[0].path[0].do: a wheelchair user stays seated in the wheelchair"},
        BadPeople{"OwnHand", "  - {id: 4, holds_hand: 4, leave: 5, path: [[0, 3]]}\n",
                  "scene.yaml:2: people[0].holds_hand: a person cannot hold their own hand"},
        BadPeople{"HandOfNobody", "  - {holds_hand: 9, leave: 5, path: [[0, 3]]}\n",
                  "scene.yaml:2: people[0].holds_hand: no person of the scene has the id 9"},
        BadPeople{"BusyHands",
                  "  - {id: 1, holds_hand: 2, leave: 5, path: [[0, 3]]}\n"
                  "  - {id: 2, carries: suitcase, leave: 5, path: [[0.6, 3]]}\n",
                  "scene.yaml:2: people[0].holds_hand: person 2 cannot hold hands: holding hands needs both hands "
                  "free and arms that swing"},
        BadPeople{"ThreeHands",
                  "  - {id: 1, holds_hand: 2, leave: 5, path: [[0, 3]]}\n"
                  "  - {id: 2, leave: 5, path: [[0.6, 3]]}\n"
                  "  - {id: 3, holds_hand: 2, leave: 5, path: [[1.2, 3]]}\n",
                  "scene.yaml:4: people[2].holds_hand: person 2 already holds the hand of person 1"}),
    CaseName());

}  // namespace
}  // namespace crowdscope::simcam
