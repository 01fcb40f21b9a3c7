// crowdscope-evaluate as a user runs it: a corpus of scenes, in parallel, with
// the files it keeps; and its refusals, which name the user's files.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace crowdscope::evaluate {
namespace {

namespace fs = std::filesystem;

struct CommandRun {
  int exitStatus = -1;
  std::string output;  // standard output
  std::string errors;  // standard error
};

std::string contentsOf(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class EvaluateCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(::testing::TempDir()) /
              ("evaluate-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
               std::to_string(getpid()));
    fs::create_directories(folder_ / "corpus");
  }
  void TearDown() override { fs::remove_all(folder_); }

  void writeScene(const std::string& name, const std::string& text) {
    std::ofstream(folder_ / "corpus" / name) << text;
  }

  CommandRun evaluate(const std::string& arguments) {
    const std::string errors = (folder_ / "stderr.txt").string();
    const std::string command = "'" CROWDSCOPE_EVALUATE "' " + arguments + " 2>'" + errors + "' </dev/null";
    CommandRun run;
    std::FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.errors = contentsOf(errors);
    return run;
  }

  fs::path folder_;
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
  const fs::path kept = folder_ / "kept";
  const fs::path events = folder_ / "events";
  const CommandRun run = evaluate("-j 2 --keep '" + kept.string() + "' --events '" + events.string() + "' '" +
                           (folder_ / "corpus").string() + "'");
  EXPECT_EQ(run.exitStatus, 1) << run.errors;
  EXPECT_NE(run.errors.find("3 scenes, 2 at once"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("[3/3]"), std::string::npos) << run.errors;

  // The scene walks 5 m in 2.5 s from 0.5 s: its whole length is 4 s.
  std::smatch row;
  ASSERT_TRUE(std::regex_search(run.output, row, std::regex(R"(\ncorpus/walk_across +1 +120 +[01]\.\d{4} +(\d+) )")))
      << run.output;
  EXPECT_NE(run.output.find("corpus/typo  "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\ncorpus: 3 scenes (2 not evaluated, below), 120 frames"), std::string::npos)
      << run.output;
  const std::string corpus = (folder_ / "corpus").string();
  EXPECT_NE(run.output.find(corpus + "/typo.yaml:2: people[0].speed: expected a number, got 'fast'"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find(corpus + "/head_on.yaml: people 4 and 7 walk through each other at 1.4"),
            std::string::npos)
      << run.output;

  // What it kept: the truth, and a label map for each of the 120 frames.
  const fs::path scene = kept / "corpus" / "walk_across";
  EXPECT_TRUE(fs::exists(scene / "truth.txt"));
  EXPECT_GE(fs::file_size(scene / "persons.bin"), 120u * 614416u);
  EXPECT_EQ(fs::file_size(scene / "labels.bin"), 120u * 614416u);
  // A line for each fault of each frame: as many misses as the table counts.
  const std::string log = contentsOf(events / "corpus" / "walk_across" / "events.txt");
  std::istringstream lines(log);
  int misses = 0;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(frame \d+ \d+\.\d\d s: (miss|false user|switch|floor) .*)")))
        << line;
    misses += line.find(": miss: person 1, ") != std::string::npos;
  }
  EXPECT_EQ(std::to_string(misses), row[1].str()) << log;
}

TEST_F(EvaluateCommand, NamesTheUsersFileAndLineOfABadScene) {
  writeScene("typo.yaml", "camera: {height: 2.3}\npeople:\n  - {id: 1, speed: fast, path: [[0, 3]]}\n");
  const std::string scene = (folder_ / "corpus" / "typo.yaml").string();
  const CommandRun run = evaluate("'" + scene + "' 30");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.errors, "crowdscope-evaluate: " + scene + ":3: people[0].speed: expected a number, got 'fast'\n");
  EXPECT_EQ(run.output, "");
}

}  // namespace
}  // namespace crowdscope::evaluate
