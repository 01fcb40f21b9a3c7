// crowdscope-record from the command line: its progress line, a clean end on
// Ctrl-C that leaves a playable file, and what it refuses.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>

#include "child_process.h"
#include "private_registry.h"
#include "recordings.h"
#include "temporary_folder.h"
#include "terminal_process.h"

namespace crowdscope::testing {
namespace {

using namespace std::chrono_literals;

// The number of frames the OpenNI 2 bridge plays from a recording, counted in
// a child process (count_frames.cpp says why).
int framesPlayed(const std::string& recording) {
  // Uses a registry of its own holding just the bridge, so the frames can come from nowhere but
  // the recording. Unpaced play keeps the count from taking as long as the recording.
  const PrivateRegistry registry(Modules::None);
  const std::string folder = registry.root() + "/openni2";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/openni2.yaml") << "uri: " << recording << "\npacing: unpaced\n";
  registry.add(openNi2BridgeModulePath(), folder);
  ChildProcess counter(CROWDSCOPE_COUNT_FRAMES, {},
                       {"OPEN_NI_INSTALL_PATH=" + registry.root(), "LD_LIBRARY_PATH=" + testOpenNi2Folder()});
  const std::optional<int> status = counter.waitForExit(1min);
  EXPECT_EQ(status, 0) << counter.errors();
  // An empty status compares unequal to 0, so it gives -1 just as a failed exit does. No real
  // count is -1, so a caller comparing counts fails too.
  return status == 0 ? std::stoi(counter.output()) : -1;
}

TEST(RecordTool, ShowsItsProgressAndEndsOnCtrlCWithAPlayableFile) {
  const PrivateRegistry registry(Modules::CameraOnly);  // the built-in scene, in real time
  registry.addOpenNiRecorder();
  TemporaryFolder folder;
  const std::string path = folder.path() + "/hall.oni";
  ProcessOptions options;
  options.arguments = {path};
  options.openNiInstallPath = registry.root();
  TerminalProcess recorder(recordProgramPath(), options);
  ASSERT_TRUE(recorder.waitFor("Recording the depth camera into " + path + " (Ctrl-C ends it)\r\n", 20000))
      << recorder.output();
  // Matches once the progress line shows 1.0 to 1.9 seconds, so Ctrl-C arrives with at least a
  // second recorded; the check on the summary's seconds below relies on this.
  ASSERT_TRUE(recorder.waitFor("\rrecorded    1.", 20000)) << recorder.output();
  recorder.type("\x03");
  ASSERT_EQ(recorder.waitForExit(20000), 0) << recorder.output();

  // In the raw string \r and \x1b are left for the regex to interpret. The line starts with a
  // carriage return to overwrite the one before, and ESC [K erases what a longer line left behind.
  // A match would be "recorded    1.2 s   36 frames   0.5 MB" between the two.
  const std::regex progress(R"(\rrecorded +[0-9]+\.[0-9] s +[0-9]+ frames +[0-9]+\.[0-9] MB\x1b\[K)");
  EXPECT_TRUE(std::regex_search(recorder.output(), progress)) << recorder.output();
  std::smatch summary;
  // Group 1 holds the seconds, group 2 the frames and group 3 the megabytes. The matches point
  // into the recorder's output rather than copying it.
  const std::regex summaryLine(R"(Recorded ([0-9.]+) s, ([0-9]+) frames, ([0-9.]+) MB into )");
  ASSERT_TRUE(std::regex_search(recorder.output(), summary, summaryLine)) << recorder.output();
  EXPECT_GE(std::stod(summary[1]), 1.0);
  // Played back, the file must hold exactly the frames the summary claims, which shows that Ctrl-C
  // lost none of them.
  EXPECT_EQ(framesPlayed(path), std::stoi(summary[2]));
  EXPECT_FALSE(std::filesystem::exists(path + ".truth")) << "the built-in scene writes no truth";
}

// No SECONDS is given and nobody presses Ctrl-C: the recorder has to stop by itself when the
// bridge reaches the end. One second at 30 frames per second makes 30 frames, in the summary and
// in the copy.
TEST(RecordTool, RecordsABridgeAndEndsWithTheRecordingItPlays) {
  TemporaryFolder folder;
  const std::string original = recordScene(kWalkAcross, 1.0, folder.path());
  const PrivateRegistry registry(Modules::None);
  const std::string settings = registry.root() + "/openni2";
  std::filesystem::create_directories(settings);
  std::ofstream(settings + "/openni2.yaml") << "uri: " << original << "\npacing: unpaced\n";
  registry.add(openNi2BridgeModulePath(), settings);
  registry.addOpenNiRecorder();
  const std::string copy = folder.path() + "/copy.oni";
  ChildProcess recorder(recordProgramPath(), {copy},
                        {"OPEN_NI_INSTALL_PATH=" + registry.root(), "LD_LIBRARY_PATH=" + testOpenNi2Folder()});
  ASSERT_EQ(recorder.waitForExit(1min), 0) << recorder.output() << recorder.errors();
  EXPECT_NE(recorder.output().find("Recorded 1.0 s, 30 frames, "), std::string::npos) << recorder.output();
  EXPECT_EQ(framesPlayed(copy), 30);
}

struct Refusal {
  // Becomes the last part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  std::vector<std::string> arguments;  // OUT is replaced by a path in a fresh folder
  bool fileThere;                      // the output file exists beforehand
  bool camera;                         // the registry has the simulated camera
  // In the cases below, 2 stands for wrong arguments and 1 for a recording that could not be
  // started.
  int status;
  // Searched for within the error output, so other text may surround it.
  const char* says;
};

class RecordToolRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(RecordToolRefuses, WithAClearLineAndLeavesNoFileBehind) {
  const Refusal& refusal = GetParam();
  TemporaryFolder folder;
  const std::string out = folder.path() + "/out.oni";
  if (refusal.fileThere) std::ofstream(out) << "an earlier recording";
  const PrivateRegistry registry(refusal.camera ? Modules::CameraOnly : Modules::None);
  registry.addOpenNiRecorder();
  // A copy, because the parameter is const and the path is known only now that the folder exists.
  std::vector<std::string> arguments = refusal.arguments;
  for (std::string& argument : arguments) {
    if (argument == "OUT") argument = out;
  }
  ChildProcess recorder(recordProgramPath(), arguments, {"OPEN_NI_INSTALL_PATH=" + registry.root()});
  EXPECT_EQ(recorder.waitForExit(30s), refusal.status);
  EXPECT_NE(recorder.errors().find(refusal.says), std::string::npos) << recorder.errors();
  // A refusal must neither overwrite an earlier recording nor leave a new, empty one.
  if (refusal.fileThere) {
    std::ifstream kept(out);
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "an earlier recording");
  } else {
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

// Each case has one thing wrong: those with bad arguments have a camera, and the one without a
// camera has good arguments, so the message can be traced to a single cause.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordToolRefuses,
    ::testing::Values(Refusal{"NoArguments", {}, false, true, 2, "usage: crowdscope-record OUT.oni [SECONDS]"},
                      Refusal{"SecondsNotANumber", {"OUT", "ten"}, false, true, 2,
                              "SECONDS must be a number above 0, not 'ten'"},
                      Refusal{"NoSeconds", {"OUT", "0"}, false, true, 2, "SECONDS must be a number above 0, not '0'"},
                      Refusal{"AnExistingFile", {"OUT", "1"}, true, true, 1, "exists already; remove it or choose another name"},
                      Refusal{"NoCamera", {"OUT", "1"}, false, false, 1,
                              "cannot create the depth generator: Can't create any node of the requested type!"}),
    [](const ::testing::TestParamInfo<Refusal>& refusal) { return std::string(refusal.param.name); });

}  // namespace
}  // namespace crowdscope::testing
