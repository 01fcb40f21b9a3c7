// Record and replay: a simulated scene recorded with crowdscope-record and
// played back through a bridge gives the tracker's messages and the evaluation's
// scores of the live scene, frame for frame.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "child_process.h"
#include "osc_message.h"
#include "private_registry.h"
#include "read_file.h"
#include "recordings.h"
#include "scenes.h"
#include "temporary_folder.h"
#include "terminal_process.h"
#include "udp_receiver.h"

namespace crowdscope::testing {
namespace {

using namespace std::chrono_literals;

// As a count it sets where the live scene stalls, and divided by 30.0 it is the length handed to
// recordScene, so a change here keeps both runs equally long.
constexpr int kFrames = 300;  // ten seconds

// The term tests' walk: two people, the floor hidden for a second, unpaced.
std::string walkingScene() {
  const std::string scene = read_scene("walk_and_hidden_floor.yaml");
  // EXPECT rather than ASSERT, because ASSERT needs a function returning void; an empty scene
  // therefore fails the test without ending it.
  EXPECT_FALSE(scene.empty());
  return scene;
}

// The same scene live, its frames stopping after the last one recorded.
std::string stoppingAfter(const std::string& scene, int frames) {
  // Copies the scene line by line and puts a stall right under the line that is exactly "faults:",
  // indented as its child. With frames = 300 the added entry is {after_frame: 300, seconds: 600}.
  // A scene without that line comes back without a stall, and messagesOf would then wait in vain
  // for its warning. The 600 seconds outlast the two minutes messagesOf waits, so the camera does
  // not resume while the tracker is being ended.
  std::istringstream lines(scene);
  std::string out, line;
  while (std::getline(lines, line)) {
    out += line + "\n";
    if (line == "faults:") out += "  stalls:\n    - {after_frame: " + std::to_string(frames) + ", seconds: 600}\n";
  }
  return out;
}

// Runs crowdscope-term until its sensor stops giving frames (the end of a
// recording, or a camera that stalls), then ends it with Ctrl-C; every
// datagram it sent, in order.
std::vector<Datagram> messagesOf(const std::string& openNiRoot, const std::vector<std::string>& environment,
                                 const char* endWarning) {
  // Comes before the tracker, whose arguments need the collector's port.
  DatagramCollector collector;
  ProcessOptions options;
  options.arguments = {"127.0.0.1", collector.portText()};
  options.openNiInstallPath = openNiRoot;
  options.environment = environment;
  TerminalProcess tracker(terminalTrackerPath(), options);
  EXPECT_TRUE(tracker.waitFor("Running...\r\n", 20000)) << tracker.output();
  // This warning marks the end of the frames, so it must be seen before Ctrl-C is typed; otherwise
  // the scene would be cut at a chance frame and the two runs could not be compared. The failure
  // text is cut to 4000 characters.
  EXPECT_TRUE(tracker.waitFor(endWarning, 120000)) << tracker.output().substr(0, 4000);
  tracker.type("\x03");
  EXPECT_EQ(tracker.waitForExit(20000), 0);
  // Collected only after the tracker has exited, so that its last messages are included.
  return collector.stop();
}

size_t countOf(const std::vector<Datagram>& datagrams, const std::string& address) {
  size_t count = 0;
  for (const Datagram& datagram : datagrams) {
    const auto message = decode_osc(datagram);
    // Adds 1 or 0; a datagram that does not decode counts as 0 instead of failing.
    count += message.has_value() && message->address == address;
  }
  return count;
}

// Whether two runs sent the same messages: the same addresses and whole
// numbers, and floor positions equal to a hundredth of a millimetre (a bridge
// carries the camera's field of view to single precision, which moves the
// positions' last bits). Otherwise the first message that differs.
std::string differenceBetween(const std::vector<Datagram>& replay, const std::vector<Datagram>& live) {
  // Floats are printed with the stream's default six significant digits, so a reported pair can
  // look equal: 12345.67 and 12345.69 differ by more than 0.01 but both print as 12345.7.
  const auto describe = [](const std::optional<OscMessage>& message) {
    std::ostringstream text;
    if (!message) return std::string("not an OSC message");
    text << message->address;
    for (const auto value : message->ints) text << ' ' << value;
    for (const auto value : message->floats) text << ' ' << value;
    return text.str();
  };
  // Equal sizes are settled first because the loop below indexes both lists up to the live one's
  // size.
  if (replay.size() != live.size()) {
    return std::to_string(replay.size()) + " messages on the replay, " + std::to_string(live.size()) + " live";
  }
  for (size_t i = 0; i < live.size(); ++i) {
    const auto a = decode_osc(replay[i]), b = decode_osc(live[i]);
    // The order of the tests matters: a and b are dereferenced only once both are known to have
    // decoded, and the floats are indexed only when their numbers agree. Two datagrams that both
    // fail to decode count as different, and so does a NaN, even against another NaN.
    bool same = a && b && a->address == b->address && a->ints == b->ints && a->floats.size() == b->floats.size();
    for (size_t f = 0; same && f < a->floats.size(); ++f) same = std::fabs(a->floats[f] - b->floats[f]) <= 0.01f;
    if (!same) return "message " + std::to_string(i) + ": " + describe(a) + " on the replay, " + describe(b) + " live";
  }
  return "";
}

// What the tracker prints when the live scene stalls; the replays end with warnings of their own,
// given at their calls.
const char kStalled[] = "WARNING: update - A timeout has occurred when waiting for new data!";

// The live run takes its depth from the simulated camera and the replay from the recording through
// the bridge, while the people module serves both. A difference in the messages therefore comes
// from recording or playing back.
TEST(RecordAndReplay, TheTrackerSendsOnAnOpenNi2ReplayWhatItSentLive) {
  TemporaryFolder folder;
  const std::string scene = walkingScene();
  const std::string recording = recordScene(scene, kFrames / 30.0, folder.path());

  const PrivateRegistry live(Modules::CameraAndPeople, stoppingAfter(scene, kFrames));
  const std::vector<Datagram> sentLive = messagesOf(live.root(), {}, kStalled);

  const PrivateRegistry replay(Modules::None);
  const std::string bridgeFolder = folder.path() + "/openni2";
  std::filesystem::create_directories(bridgeFolder);
  // The temporary stream closes at the end of this statement, so the settings are on disk before
  // the module is registered and the tracker starts.
  std::ofstream(bridgeFolder + "/openni2.yaml") << "uri: " << recording << "\npacing: unpaced\n";
  replay.add(openNi2BridgeModulePath(), bridgeFolder);
  replay.add(peopleModulePath());
  const std::vector<Datagram> sentOnReplay =
      messagesOf(replay.root(), {"LD_LIBRARY_PATH=" + testOpenNi2Folder()}, "WARNING: update - End of file reached");

  // Two runs that sent nothing would compare as equal, so these lower bounds make sure that people
  // were really tracked.
  EXPECT_GT(countOf(sentLive, "/birth"), 1u);
  EXPECT_GT(countOf(sentLive, "/track"), 250u);
  EXPECT_EQ(differenceBetween(sentOnReplay, sentLive), "");
}

// Same comparison through the Kinect's replay library, over 150 frames, or five seconds. The
// frames are rendered straight into raw readings here, without crowdscope-record.
TEST(RecordAndReplay, TheTrackerSendsOnAKinectReplayWhatItSentLive) {
  constexpr int frames = 150;
  TemporaryFolder folder;
  const std::string scene = walkingScene();
  writeFakenectRecording(scene, frames, 123456789u, folder.path());

  const PrivateRegistry live(Modules::CameraAndPeople, stoppingAfter(scene, frames));
  const std::vector<Datagram> sentLive = messagesOf(live.root(), {}, kStalled);

  const PrivateRegistry replay(Modules::None);
  const std::string bridgeFolder = folder.path() + "/freenect";
  std::filesystem::create_directories(bridgeFolder);
  // No uri is set, unlike for OpenNI 2: the recording's folder reaches the replay library through
  // FAKENECT_PATH below.
  std::ofstream(bridgeFolder + "/freenect.yaml") << "pacing: unpaced\n";
  replay.add(freenectBridgeModulePath(), bridgeFolder);
  replay.add(peopleModulePath());
  const std::vector<Datagram> sentOnReplay =
      messagesOf(replay.root(), {"LD_LIBRARY_PATH=" + fakenectFolder(), "FAKENECT_PATH=" + folder.path()},
                 "WARNING: update - The device is not connected!");

  EXPECT_GT(countOf(sentLive, "/track"), 100u);
  EXPECT_EQ(differenceBetween(sentOnReplay, sentLive), "");
}

// The report's lines that score the module, without its title and timings.
std::string scores(const std::string& report) {
  // The title and timings differ between runs even when the scores agree. What remains is kept
  // unchanged and in order, so the comparison also covers the report's layout.
  std::istringstream lines(report);
  std::string kept, line;
  std::getline(lines, line);  // the title: the file evaluated
  while (std::getline(lines, line)) {
    if (line.find("time per frame") == std::string::npos) kept += line + "\n";
  }
  return kept;
}

TEST(RecordAndReplay, TheEvaluationScoresAReplayLikeTheLiveScene) {
  TemporaryFolder folder;
  const std::string scene = walkingScene();
  const std::string recording = recordScene(scene, kFrames / 30.0, folder.path());
  const std::string sceneFile = folder.path() + "/scene.yaml";
  std::ofstream(sceneFile) << scene;

  // Read before the evaluation runs, to be compared with the file afterwards.
  const std::string truthBeside = readFile(recording + ".personmap");
  // The scene has no end of its own and needs a frame count, whereas the recording ends after its
  // 300 frames.
  ChildProcess onScene(evaluateProgramPath(), {sceneFile, std::to_string(kFrames)}, {});
  ChildProcess onReplay(evaluateProgramPath(), {recording}, {});
  ASSERT_EQ(onScene.waitForExit(2min), 0) << onScene.errors();
  ASSERT_EQ(onReplay.waitForExit(2min), 0) << onReplay.errors();
  // Also rules out that the score comparison below passes on two empty reports.
  EXPECT_NE(onReplay.output().find("  frames                 300\n"), std::string::npos) << onReplay.output();
  EXPECT_EQ(scores(onReplay.output()), scores(onScene.output()));
  // EXPECT_TRUE on the comparison, since EXPECT_EQ would print both files in full on a failure.
  EXPECT_TRUE(readFile(recording + ".personmap") == truthBeside) << "the truth beside the recording was changed";
}

TEST(RecordAndReplay, AReplayThatCannotBeScoredSaysWhy) {
  TemporaryFolder folder;
  const std::string recording = recordScene(walkingScene(), 0.5, folder.path());
  // The recording itself stays playable; only its truth is gone, so the failure must be about
  // scoring, with status 1 and the missing path in the message.
  std::filesystem::remove(recording + ".truth");
  ChildProcess evaluation(evaluateProgramPath(), {recording}, {});
  EXPECT_EQ(evaluation.waitForExit(1min), 1);
  EXPECT_NE(evaluation.errors().find("there is no " + recording + ".truth"), std::string::npos) << evaluation.errors();
}

TEST(WithRecording, RunsACommandOnTheRecordingAndRefusesAMissingFile) {
  TemporaryFolder folder;
  const std::string recording = recordScene(walkingScene(), 1.0, folder.path());
  ChildProcess viewer(CROWDSCOPE_WITH_RECORDING, {recording, "--unpaced", "--", CROWDSCOPE_CAMERA_VIEWER, "--frames", "30"},
                      {"CROWDSCOPE_BUILD=" CROWDSCOPE_BUILD_DIR});
  EXPECT_EQ(viewer.waitForExit(1min), 0) << viewer.output() << viewer.errors();
  // Thirty frames span 29 intervals, and 29/30 s rounds to 0.967 s.
  EXPECT_NE(viewer.output().find("time     0.967 s"), std::string::npos) << viewer.output();

  // The command "true" would exit with 0, so status 2 shows that the script refused the file
  // itself.
  ChildProcess missing(CROWDSCOPE_WITH_RECORDING, {folder.path() + "/none.oni", "--", "true"},
                       {"CROWDSCOPE_BUILD=" CROWDSCOPE_BUILD_DIR});
  EXPECT_EQ(missing.waitForExit(1min), 2);
  EXPECT_EQ(missing.errors(), "with-recording: cannot read the recording '" + folder.path() + "/none.oni'\n");
}

}  // namespace
}  // namespace crowdscope::testing
