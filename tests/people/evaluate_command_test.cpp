// crowdscope-evaluate as a user runs it: a corpus of scenes, in parallel, with
// the files it keeps; its refusals, which name the user's files; Ctrl-C.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "read_file.h"
#include "temporary_folder.h"

namespace crowdscope::evaluate {
namespace {

namespace fs = std::filesystem;

// Each run's temporary files go to a folder of the test's own, which must be
// empty again when the run ends, however it ends.
class EvaluateCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(corpus_);
    fs::create_directories(temporary_);
  }
  void TearDown() override { EXPECT_TRUE(fs::is_empty(temporary_)) << "left behind in " << temporary_; }

  void writeScene(const std::string& name, const std::string& text) { std::ofstream(corpus_ / name) << text; }

  std::unique_ptr<testing::ChildProcess> start(const std::vector<std::string>& arguments,
                                               std::vector<std::string> environment = {}) {
    environment.push_back("TMPDIR=" + temporary_.string());
    return std::make_unique<testing::ChildProcess>(CROWDSCOPE_EVALUATE, arguments, environment);
  }
  static int exitStatus(testing::ChildProcess& run) {
    return run.waitForExit(std::chrono::minutes(2)).value_or(-1);
  }

  testing::TemporaryFolder folder_;
  const fs::path corpus_ = fs::path(folder_.path()) / "corpus";
  const fs::path temporary_ = fs::path(folder_.path()) / "tmp";
};

const char* const kWalkAcross = R"(camera: {height: 2.3, tilt: 20}
walls:
  - {from: [-4, 6.5], to: [4, 6.5], height: 3}
people:
  - {id: 1, enter: 0.5, speed: 2.0, path: [[-2.5, 3.5], [2.5, 3.5]]}
sensor: {model: on, seed: 11}
)";

TEST_F(EvaluateCommand, ScoresACorpusAndTellsWhatItCouldNotEvaluate) {
  writeScene("walk_across.yaml", kWalkAcross);
  writeScene("typo.yaml", "people:\n  - {id: 1, speed: fast, path: [[0, 3]]}\n");
  writeScene("head_on.yaml", "people:\n  - {id: 4, path: [[-2, 3], [2, 3]]}\n  - {id: 7, path: [[2, 3], [-2, 3]]}\n");
  const fs::path kept = fs::path(folder_.path()) / "kept";
  const fs::path events = fs::path(folder_.path()) / "events";
  const auto run = start({"-j", "2", "--keep", kept.string(), "--events", events.string(), corpus_.string()});
  EXPECT_EQ(exitStatus(*run), 1) << run->errors();
  const std::string output = run->output();
  EXPECT_NE(run->errors().find("3 scenes, 2 at once"), std::string::npos) << run->errors();
  EXPECT_NE(run->errors().find("[3/3]"), std::string::npos) << run->errors();

  // The scene walks 5 m in 2.5 s from 0.5 s: its whole length is 4 s.
  std::smatch row;
  ASSERT_TRUE(std::regex_search(output, row, std::regex(R"(\nwalk_across +1 +120 +[01]\.\d{4} +(\d+) )")))
      << output;
  EXPECT_NE(output.find("\ntypo  "), std::string::npos) << output;
  EXPECT_NE(output.find("\ncorpus: 3 scenes (2 not evaluated, below), 120 frames"), std::string::npos)
      << output;
  const std::string corpus = corpus_.string();
  EXPECT_NE(output.find(corpus + "/typo.yaml:2: people[0].speed: expected a number, got 'fast'"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find(corpus + "/head_on.yaml: people 4 and 7 walk through each other at 1.4"),
            std::string::npos)
      << output;

  // What it kept: the truth with its maps, and a label map for each of the 120 frames.
  const fs::path scene = kept / "walk_across";
  EXPECT_TRUE(fs::exists(scene / "truth.txt"));
  EXPECT_GE(fs::file_size(scene / "persons.bin"), 120u * 614416u);
  EXPECT_GE(fs::file_size(scene / "objects.bin"), 120u * 614416u);
  EXPECT_EQ(fs::file_size(scene / "labels.bin"), 120u * 614416u);
  // A line for each fault of each frame: as many misses as the table counts.
  const std::string log = testing::readFile(events / "walk_across" / "events.txt");
  std::istringstream lines(log);
  int misses = 0;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(frame \d+ \d+\.\d\d s: (miss:|false user:|switch:|floor) .*)")))
        << line;
    misses += line.find(": miss: person 1, ") != std::string::npos;
  }
  EXPECT_EQ(std::to_string(misses), row[1].str()) << log;
}

TEST_F(EvaluateCommand, NamesTheUsersFileAndLineOfABadScene) {
  writeScene("typo.yaml", "camera: {height: 2.3}\npeople:\n  - {id: 1, speed: fast, path: [[0, 3]]}\n");
  const std::string scene = (corpus_ / "typo.yaml").string();
  const auto run = start({scene, "30"});
  EXPECT_EQ(exitStatus(*run), 1);
  EXPECT_EQ(run->errors(), "crowdscope-evaluate: " + scene + ":3: people[0].speed: expected a number, got 'fast'\n");
  EXPECT_EQ(run->output(), "");
}

// Ctrl-C: the scene under way stops and removes its files, the next never
// starts, and the table shows what there is.
TEST_F(EvaluateCommand, StopsCleanlyWhenInterrupted) {
  writeScene("a_long_stay.yaml", "people: [{leave: 600, path: [[0, 3]]}]\n");
  writeScene("b_never_started.yaml", "people: [{leave: 600, path: [[0, 3]]}]\n");
  const auto run = start({"-j", "1", corpus_.string()});
  const auto started = std::chrono::steady_clock::now();
  while (fs::is_empty(temporary_) && std::chrono::steady_clock::now() - started < std::chrono::seconds(30)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Into the scene's frames, past registering its modules.
  std::this_thread::sleep_for(testing::patience(std::chrono::milliseconds(500)));
  kill(run->pid(), SIGINT);
  EXPECT_EQ(exitStatus(*run), 130) << run->errors();
  EXPECT_NE(run->errors().find("crowdscope-evaluate: interrupted\n"), std::string::npos) << run->errors();
  EXPECT_TRUE(std::regex_search(run->output(), std::regex("a_long_stay.yaml: interrupted at frame \\d+")))
      << run->output();
  EXPECT_NE(run->output().find("b_never_started.yaml: interrupted before it started"), std::string::npos)
      << run->output();
}

// Ctrl-C while the modules are registered: niReg, in the same process group,
// is ended by it too; a signal to the evaluation alone lets niReg finish.
// Either way nothing is left behind, and the line says where it stopped.
TEST_F(EvaluateCommand, InterruptedWhileRegisteringItsModules) {
  struct Case {
    const char* niRegAfterTheSignal;  // what the stand-in for niReg does then
    const char* says;
  };
  const Case cases[] = {
      {"kill -INT $$", "interrupted while registering the modules"},
      {"PATH=${PATH#*:} exec niReg \"$@\"", "interrupted at frame 0"},
  };
  writeScene("stay.yaml", "people: [{leave: 600, path: [[0, 3]]}]\n");
  const std::string scene = (corpus_ / "stay.yaml").string();
  const fs::path bin = fs::path(folder_.path()) / "bin";
  fs::create_directories(bin);
  for (const Case& c : cases) {
    std::ofstream(bin / "niReg") << "#!/bin/sh\nkill -INT $PPID\n" << c.niRegAfterTheSignal << "\n";
    fs::permissions(bin / "niReg", fs::perms::owner_all);
    const auto run = start({scene}, {"PATH=" + bin.string() + ":" + std::getenv("PATH")});
    EXPECT_EQ(exitStatus(*run), 130) << run->errors();
    EXPECT_EQ(run->errors(), "crowdscope-evaluate: " + scene + ": " + c.says + "\n");
    EXPECT_TRUE(fs::is_empty(temporary_)) << c.says << ": left behind in " << temporary_;
  }
}

}  // namespace
}  // namespace crowdscope::evaluate
