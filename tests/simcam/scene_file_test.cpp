// The ready-made scenes and the documented example are valid scene files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "simcam/scene_file.h"

namespace crowdscope::simcam {
namespace {

std::string contentsOf(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ReadyMadeScenes, AllParse) {
  int scenes = 0;
  for (const auto& entry : std::filesystem::directory_iterator(CROWDSCOPE_SCENES_DIR)) {
    if (entry.path().extension() != ".yaml") continue;
    ++scenes;
    EXPECT_NO_THROW(loadSceneFile(entry.path().string())) << entry.path();
  }
  EXPECT_GE(scenes, 10);
}

TEST(ReadyMadeScenes, BuiltInSceneIsTheDefaultFile) {
  EXPECT_EQ(defaultSceneText(), contentsOf(std::string(CROWDSCOPE_SCENES_DIR) + "/default.yaml"));
  const Scene scene = defaultScene();
  EXPECT_TRUE(scene.paced);
  EXPECT_EQ(scene.loopSeconds, 30);
}

TEST(ReadyMadeScenes, TheExampleInTheReadmeParses) {
  const std::string readme = contentsOf(CROWDSCOPE_SIMCAM_README);
  const std::string opening = "```yaml\n";
  const std::size_t start = readme.find(opening);
  ASSERT_NE(start, std::string::npos) << "no YAML example";
  const std::size_t end = readme.find("```", start + opening.size());
  ASSERT_NE(end, std::string::npos) << "the YAML example does not end";
  const Scene scene = parseScene(readme.substr(start + opening.size(), end - start - opening.size()), "README.md");
  EXPECT_EQ(scene.people.size(), 1u);
  EXPECT_EQ(scene.faults.failedUpdates.size(), 2u);
  EXPECT_EQ(scene.truth.personMapPath, "truth.personmap");
}

}  // namespace
}  // namespace crowdscope::simcam
