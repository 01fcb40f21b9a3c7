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
#include "emulation.h"
#include "kinds.h"
#include "read_file.h"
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
using crowdscope::testing::readFile;
using crowdscope::testing::TemporaryFolder;

// One entry of the corpus list. The file name has to match what the generator command writes, such
// as shop-3.yaml for "shop 3".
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
    // Cuts off a trailing comment; without a '#', find gives npos and the whole line stays. Blank
    // and comment-only lines then yield no fields and are left out.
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

// Compares both ways: each listed scene looked at must equal its file, and each .yaml file in the
// folder must be listed.
TEST(SceneGenerator, TheCorpusIsWhatTheGeneratorWritesFromItsList) {
  std::set<std::string> listed;
  // Every tenth scene under emulation.
  const std::size_t step = crowdscope::testing::kUnderEmulation ? 10 : 1;
  for (const Listed& entry : corpusList()) {
    // Goes into the set before the skip below, so that the folder check knows every listed file
    // even when few are compared.
    listed.insert(entry.file());
    // With a step of 10 this compares the 1st, 11th, 21st scene and so on.
    if ((listed.size() - 1) % step != 0) continue;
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

// The corpus covers what changes in a room and what a real device and real
// people's clothes do to the readings: each of them in some of its scenes.
TEST(SceneGenerator, TheCorpusHoldsRoomsThatChangeSunlightDevicesAndDarkClothes) {
  std::map<std::string, int> scenes;
  for (const Listed& entry : corpusList()) {
    const simcam::Scene scene = simcam::loadSceneFile((fs::path(CROWDSCOPE_CORPUS) / entry.file()).string());
    // A set, so that a scene with three doors counts once: the totals are numbers of scenes, not
    // of things.
    std::set<std::string> holds;
    for (const simcam::MovingObject& object : scene.objects) {
      // Doors and curtains are told by their kind; of the rest, one that enters after the start
      // was set down, and one there from the start was pushed aside.
      holds.insert(object.kind == simcam::ObjectKind::door      ? "a swinging door"
                   : object.kind == simcam::ObjectKind::curtain ? "a curtain"
                   : object.enter > 0                            ? "a thing set down"
                                                                 : "a thing pushed aside");
    }
    if (!scene.sunlight.empty()) holds.insert("sunlight");
    if (scene.sensor.droppedFrames > 0) holds.insert("dropped frames");
    if (scene.sensor.clockJitter > 0) holds.insert("clock jitter");
    for (const simcam::Person& person : scene.people) {
      if (person.top == simcam::Material::dark || person.trousers == simcam::Material::dark) holds.insert("dark clothes");
      if (person.hair == simcam::Material::dark) holds.insert("black hair");
    }
    for (const std::string& thing : holds) ++scenes[thing];
  }
  for (const char* thing : {"a swinging door", "a curtain", "a thing set down", "a thing pushed aside", "sunlight",
                            "dropped frames", "clock jitter", "dark clothes", "black hair"}) {
    // A thing that no scene holds gets a fresh entry of 0 here and fails like one that is too
    // rare.
    EXPECT_GE(scenes[thing], 5) << thing;
  }
}

struct GeneratorRun {
  int exitStatus = -1;
  std::string output, errors;
};

// Runs the real command to its end. A run that gives no exit status within 60 s reports -1, which
// none of the tests expects.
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

// The folder starts with a generated scene that the list lacks and a file with other content. Only
// the first may go, and the list's comments and blank line must not count as scenes.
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
  // The first line is good and the second bad, so the last check of this test can tell whether the
  // list is read to its end before anything is written.
  std::ofstream(list) << "gallery 1\ngallery one\n";
  struct Case {
    std::vector<std::string> arguments;
    int exitStatus;
    std::string errorStart;
  };
  // Status 2 stands for wrong arguments, 1 for files that cannot be read, parsed or written.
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
    // rfind from position 0 matches only at the start, so the rest of a message, such as the
    // system's reason, may vary.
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

  // Nobody touches a moving object even while it moves (the check lets its
  // mover touch it; nobody in these scenes moves one).
  for (double t = 0; t < length && !scene.objects.empty(); t += 0.1) {
    // A scene of nothing but the moving objects' boxes at time t, so that objectAt cannot report
    // the fixed furniture.
    simcam::Scene objects;
    for (const simcam::MovingObject& object : scene.objects) {
      for (const simcam::Box& box : simcam::objectShapes(object, t)) objects.boxes.push_back(box);
    }
    for (const simcam::Person& person : scene.people) {
      for (const simcam::Footprint& disc : simcam::footprints(person, t)) {
        EXPECT_EQ(simcam::objectAt(objects, disc.centre, disc.radius), "") << "person " << person.id << " at " << t << " s";
      }
    }
  }

  const TemporaryFolder folder;
  const simcam::TruthOutput output{folder.path() + "/truth.txt", folder.path() + "/truth.personmap", ""};
  simcam::Renderer renderer(scene);
  simcam::TruthWriter writer(output, renderer.floorPlane());
  std::vector<simcam::Frame> written;
  std::map<int, std::uint32_t> mostPixels;
  std::set<int> dressedDark;
  for (const simcam::Person& person : scene.people) {
    // Everyone starts at 0, so that a person no frame shows still has an entry to fail on below,
    // and an id missing here is one the scene does not have.
    mostPixels[person.id] = 0;
    if (person.top == simcam::Material::dark || person.trousers == simcam::Material::dark ||
        person.hair == simcam::Material::dark) {
      dressedDark.insert(person.id);
    }
  }
  std::uint32_t mostMoved = 0;  // readings of moved objects in a frame

  const auto frames = static_cast<std::uint32_t>(length * simcam::kFramesPerSecond);
  const int step = framesBetweenSamples();
  // Truth falls due only at sampled frames, so the sampling step has to divide this. At 30 frames
  // a second, for example, steps of 15 would reach each multiple of 60.
  constexpr std::uint32_t framesBetweenTruth = 2 * simcam::kFramesPerSecond;
  for (std::uint32_t id = 1; id <= frames; id += step) {
    simcam::Frame frame;
    // Frame times are in microseconds. The product is taken in 64 bits because 32 would overflow
    // from frame 4295 on, under three minutes at 30 frames a second.
    renderer.render(id, std::uint64_t{id} * 1000000 / simcam::kFramesPerSecond, frame);
    mostMoved = std::max(mostMoved, frame.movedPixels);
    for (const simcam::PersonTruth& person : frame.people) {
      ASSERT_TRUE(mostPixels.count(person.id)) << "frame " << id << " shows person " << person.id << ", not in the scene";
      // Of someone in dark clothes or with black hair the sensor reads only
      // the rest: their silhouette says that the camera looks at them.
      mostPixels[person.id] = std::max(mostPixels[person.id], dressedDark.count(person.id) ? person.silhouettePixels : person.pixels);
    }
    if ((id - 1) % framesBetweenTruth == 0) {
      writer.write(frame);
      // Moves the frame away, so whatever needs it, the counts above and the writer, has to come
      // first. The copy kept here is what the truth is compared with later.
      written.push_back(std::move(frame));
    }
  }
  // The frames list people with readings only: of someone dressed dark the
  // sensor may read nothing at the frames looked at (a runner in dark clothes).
  for (const auto& [id, pixels] : mostPixels) {
    // Lets off only those in dark clothes or with black hair whom no sampled frame listed. Once
    // one of them is listed, the 200 pixels hold for them too.
    if (pixels > 0 || !dressedDark.count(id)) {
      EXPECT_GE(pixels, 200u) << "person " << id << " is never seen";
    }
  }
  if (!scene.objects.empty()) {
    EXPECT_GT(mostMoved, 0u) << "nothing that moves is ever seen where it moved";
  }

  evaluate::TruthReader reader(output.path, output.personMapPath, simcam::kPixels);
  for (const simcam::Frame& frame : written) {
    evaluate::TruthFrame truth;
    // A frame without truth ends the check here, since the comparisons below would have nothing to
    // work on.
    ASSERT_TRUE(reader.seek(frame.id, truth)) << "no truth of frame " << frame.id;
    std::map<int, std::uint32_t> mapped;
    std::uint32_t readings = 0;
    for (int i = 0; i < simcam::kPixels; ++i) {
      readings += frame.depth[i] != 0;
      if (truth.personIds[i] == 0) continue;
      // Counts each person's pixels from the map itself, to hold against the number that the truth
      // text states.
      ++mapped[truth.personIds[i]];
      ASSERT_NE(frame.depth[i], 0) << "frame " << frame.id << ": person " << truth.personIds[i] << " without a reading";
    }
    std::uint32_t peoplePixels = 0;
    for (const evaluate::PersonInView& person : truth.people) {
      // Someone listed but absent from the map counts as 0 there, so they pass only if the text
      // says 0 as well.
      EXPECT_EQ(person.pixels, mapped[person.id]) << "frame " << frame.id << ", person " << person.id;
      EXPECT_LE(person.pixels, person.silhouette) << "frame " << frame.id << ", person " << person.id;
      peoplePixels += person.pixels;
      // Takes out those accounted for; what is left over is in the map but not in the list.
      mapped.erase(person.id);
    }
    EXPECT_TRUE(mapped.empty()) << "frame " << frame.id << ": the map shows people the truth does not list";
    // A reading belongs to the floor, to a person or to something else, so the two together cannot
    // exceed all readings: with 1000 readings, 600 of floor and 300 of people leave 100 for the
    // rest.
    EXPECT_LE(truth.floorPixels + peoplePixels, readings) << "frame " << frame.id;
  }
}

class CorpusScenes : public ::testing::TestWithParam<std::string> {};

// Runs once for each kind, so a failure names the kind in the test's name and the scene's file in
// its trace.
TEST_P(CorpusScenes, AreSoundRenderAndWriteTheirTruth) {
  // The first scene of the kind alone under emulation.
  const int most = crowdscope::testing::kUnderEmulation ? 1 : 1000000;
  int checked = 0;
  for (const Listed& entry : corpusList()) {
    if (entry.kind != GetParam()) continue;
    // Counts only scenes of this kind, so under emulation each kind still gets its first listed
    // scene checked.
    if (checked == most) break;
    checkScene(fs::path(CROWDSCOPE_CORPUS) / entry.file());
    ++checked;
  }
  // Without this, a kind missing from the list would pass with nothing checked.
  EXPECT_GT(checked, 0) << "the corpus holds no scene of this kind";
}

// Takes the names from the generator's own table, so a new kind gets its test by itself and fails
// until the corpus lists a scene of it.
std::vector<std::string> kindNames() {
  std::vector<std::string> names;
  for (const KindInfo& kind : kinds()) names.push_back(kind.name);
  return names;
}

INSTANTIATE_TEST_SUITE_P(EachKind, CorpusScenes, ::testing::ValuesIn(kindNames()),
                         [](const ::testing::TestParamInfo<std::string>& kind) {
                           std::string name = kind.param;
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, so top-down becomes top_down. Two kinds that differ only in
                           // '-' and '_' would clash.
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace crowdscope::scenes
