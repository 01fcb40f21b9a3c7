// The scene generator and its corpus: scenes the same for the same kind and
// number, files that the camera reads, renders and writes sound truth for, and
// a corpus that is what the generator writes from its list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "kinds.h"
#include "simcam/pinhole.h"
#include "simcam/renderer.h"
#include "simcam/scene_check.h"
#include "simcam/scene_file.h"
#include "simcam/truth_writer.h"
#include "temporary_folder.h"
#include "truth_reader.h"

namespace crowdscope::scenes {
namespace {

namespace fs = std::filesystem;
using crowdscope::testing::TemporaryFolder;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Listed {
  std::string kind;
  std::uint32_t number = 0;
  std::string file() const { return kind + "-" + std::to_string(number) + ".yaml"; }
};

std::vector<Listed> corpusList() {
  std::ifstream in(fs::path(CROWDSCOPE_CORPUS) / "corpus.txt");
  std::vector<Listed> listed;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line.substr(0, line.find('#')));
    Listed entry;
    if (fields >> entry.kind >> entry.number) listed.push_back(entry);
  }
  return listed;
}

TEST(SceneGenerator, TheSameKindAndNumberGiveTheSameSceneAndAnotherNumberAnother) {
  for (const KindInfo& kind : kinds()) {
    SCOPED_TRACE(kind.name);
    const std::string scene = generateScene(kind.name, 7);
    EXPECT_EQ(generateScene(kind.name, 7), scene);
    EXPECT_NE(generateScene(kind.name, 8), scene);
  }
}

TEST(SceneGenerator, TheCorpusIsWhatTheGeneratorWritesFromItsList) {
  std::set<std::string> listed;
  for (const Listed& entry : corpusList()) {
    listed.insert(entry.file());
    EXPECT_EQ(readFile(fs::path(CROWDSCOPE_CORPUS) / entry.file()), generateScene(entry.kind, entry.number))
        << entry.file() << " is not what the generator writes now: run scripts/generate-corpus";
  }
  ASSERT_FALSE(listed.empty());
  for (const fs::directory_entry& file : fs::directory_iterator(CROWDSCOPE_CORPUS)) {
    if (file.path().extension() == ".yaml") {
      EXPECT_TRUE(listed.count(file.path().filename().string())) << file.path() << " is not in the list";
    }
  }
}

struct GeneratorRun {
  int exitStatus = -1;
  std::string output, errors;
};

GeneratorRun generate(const std::vector<std::string>& arguments) {
  crowdscope::testing::ChildProcess process(CROWDSCOPE_SCENE_GENERATE, arguments, {});
  GeneratorRun run;
  run.exitStatus = process.waitForExit(std::chrono::seconds(60)).value_or(-1);
  run.output = process.output();
  run.errors = process.errors();
  return run;
}

TEST(SceneGeneratorCommand, WritesAScene) {
  const TemporaryFolder folder;
  GeneratorRun run = generate({"shop", "3"});
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(run.output, generateScene("shop", 3));
  run = generate({"shop", "3", "-o", folder.path() + "/shop.yaml"});
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(readFile(folder.path() + "/shop.yaml"), generateScene("shop", 3));
}

TEST(SceneGeneratorCommand, WritesACorpusFromItsListAndRemovesOnlyItsOwnUnlistedScenes) {
  const TemporaryFolder folder;
  const fs::path corpus = fs::path(folder.path()) / "corpus";
  fs::create_directories(corpus);
  std::ofstream(corpus / "queue-9.yaml") << generateScene("queue", 9);  // of an earlier list
  std::ofstream(corpus / "mine.yaml") << "# my own scene\n";
  std::ofstream(folder.path() + "/list.txt") << "# two scenes\nstage 1\n\ntop-down 2   # from above\n";
  const GeneratorRun run = generate({"--corpus", folder.path() + "/list.txt", corpus.string()});
  EXPECT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(run.output, "2 scenes in " + corpus.string() + ", 1 no longer listed removed\n");
  EXPECT_EQ(readFile(corpus / "stage-1.yaml"), generateScene("stage", 1));
  EXPECT_EQ(readFile(corpus / "top-down-2.yaml"), generateScene("top-down", 2));
  EXPECT_FALSE(fs::exists(corpus / "queue-9.yaml"));
  EXPECT_EQ(readFile(corpus / "mine.yaml"), "# my own scene\n");
}

TEST(SceneGeneratorCommand, SaysWhatIsWrong) {
  const TemporaryFolder folder;
  const std::string list = folder.path() + "/list.txt";
  std::ofstream(list) << "gallery 1\ngallery one\n";
  struct Case {
    std::vector<std::string> arguments;
    int exitStatus;
    std::string errorStart;
  };
  const Case cases[] = {
      {{}, 2, "usage: crowdscope-scene-generate"},
      {{"gallery"}, 2, "usage: crowdscope-scene-generate"},
      {{"gallery", "1", "-x", "file"}, 2, "usage: crowdscope-scene-generate"},
      {{"hall", "1"}, 2, "crowdscope-scene-generate: no kind of scene called 'hall' (kinds: gallery, shop, "},
      {{"gallery", "-1"}, 2, "crowdscope-scene-generate: NUMBER must be a whole number"},
      {{"gallery", "1x"}, 2, "crowdscope-scene-generate: NUMBER must be a whole number"},
      {{"gallery", "1", "-o", folder.path() + "/no/such/folder/g.yaml"}, 1, "crowdscope-scene-generate: " + folder.path() + "/no/such/folder/g.yaml: cannot write"},
      {{"--corpus", folder.path() + "/none.txt", folder.path()}, 1, "crowdscope-scene-generate: " + folder.path() + "/none.txt: cannot read the list"},
      {{"--corpus", list, folder.path() + "/out"}, 1, "crowdscope-scene-generate: " + list + ":2: expected 'KIND NUMBER', got 'gallery one'"},
  };
  for (const Case& c : cases) {
    const GeneratorRun run = generate(c.arguments);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.errors;
    EXPECT_EQ(run.errors.rfind(c.errorStart, 0), 0u) << run.errors;
    EXPECT_EQ(run.output, "");
  }
  EXPECT_FALSE(fs::exists(folder.path() + "/out/gallery-1.yaml")) << "a list with a bad line writes nothing";
}

// Every frame (CROWDSCOPE_EVERY_FRAME set) or every half second of each scene.
int framesBetweenSamples() { return std::getenv("CROWDSCOPE_EVERY_FRAME") != nullptr ? 1 : simcam::kFramesPerSecond / 2; }

// Renders a scene as the camera does, writing its truth every 2 s, and checks
// the truth read back against the frames; says who was never seen.
void checkScene(const fs::path& path) {
  SCOPED_TRACE(path.filename().string());
  const simcam::Scene scene = simcam::loadSceneFile(path.string());
  const double length = simcam::sceneLength(scene);
  EXPECT_GE(length, 20);
  EXPECT_LE(length, 90);
  for (const simcam::Collision& collision : simcam::findCollisions(scene, length)) ADD_FAILURE() << collision.describe();

  const TemporaryFolder folder;
  const simcam::TruthOutput output{folder.path() + "/truth.txt", folder.path() + "/truth.personmap"};
  simcam::Renderer renderer(scene);
  simcam::TruthWriter writer(output, renderer.floorPlane());
  std::vector<simcam::Frame> written;
  std::map<int, std::uint32_t> mostPixels;
  for (const simcam::Person& person : scene.people) mostPixels[person.id] = 0;

  const auto frames = static_cast<std::uint32_t>(length * simcam::kFramesPerSecond);
  const int step = framesBetweenSamples();
  constexpr std::uint32_t framesBetweenTruth = 2 * simcam::kFramesPerSecond;
  for (std::uint32_t id = 1; id <= frames; id += step) {
    simcam::Frame frame;
    renderer.render(id, std::uint64_t{id} * 1000000 / simcam::kFramesPerSecond, frame);
    for (const simcam::PersonTruth& person : frame.people) {
      ASSERT_TRUE(mostPixels.count(person.id)) << "frame " << id << " shows person " << person.id << ", not in the scene";
      mostPixels[person.id] = std::max(mostPixels[person.id], person.pixels);
    }
    if ((id - 1) % framesBetweenTruth == 0) {
      writer.write(frame);
      written.push_back(std::move(frame));
    }
  }
  for (const auto& [id, pixels] : mostPixels) EXPECT_GE(pixels, 200u) << "person " << id << " is never seen";

  evaluate::TruthReader reader(output.path, output.personMapPath, simcam::kPixels);
  for (const simcam::Frame& frame : written) {
    evaluate::TruthFrame truth;
    ASSERT_TRUE(reader.seek(frame.id, truth)) << "no truth of frame " << frame.id;
    std::map<int, std::uint32_t> mapped;
    std::uint32_t readings = 0;
    for (int i = 0; i < simcam::kPixels; ++i) {
      readings += frame.depth[i] != 0;
      if (truth.personIds[i] == 0) continue;
      ++mapped[truth.personIds[i]];
      ASSERT_NE(frame.depth[i], 0) << "frame " << frame.id << ": person " << truth.personIds[i] << " without a reading";
    }
    std::uint32_t peoplePixels = 0;
    for (const evaluate::PersonInView& person : truth.people) {
      EXPECT_EQ(person.pixels, mapped[person.id]) << "frame " << frame.id << ", person " << person.id;
      EXPECT_LE(person.pixels, person.silhouette) << "frame " << frame.id << ", person " << person.id;
      peoplePixels += person.pixels;
      mapped.erase(person.id);
    }
    EXPECT_TRUE(mapped.empty()) << "frame " << frame.id << ": the map shows people the truth does not list";
    EXPECT_LE(truth.floorPixels + peoplePixels, readings) << "frame " << frame.id;
  }
}

class CorpusScenes : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusScenes, AreSoundRenderAndWriteTheirTruth) {
  int checked = 0;
  for (const Listed& entry : corpusList()) {
    if (entry.kind != GetParam()) continue;
    checkScene(fs::path(CROWDSCOPE_CORPUS) / entry.file());
    ++checked;
  }
  EXPECT_GT(checked, 0) << "the corpus holds no scene of this kind";
}

std::vector<std::string> kindNames() {
  std::vector<std::string> names;
  for (const KindInfo& kind : kinds()) names.push_back(kind.name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(EachKind, CorpusScenes, ::testing::ValuesIn(kindNames()),
                         [](const ::testing::TestParamInfo<std::string>& kind) {
                           std::string name = kind.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace crowdscope::scenes
