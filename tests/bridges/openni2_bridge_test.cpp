// The OpenNI 2 bridge on Debian's OpenNI 2, through its file driver (on a
// recording crowdscope-record made of a simulated scene) and its dummy device.
#include <XnOS.h>
#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "case_name.h"
#include "depth_session.h"
#include "private_registry.h"
#include "recordings.h"
#include "sensor_checks.h"
#include "simcam/pinhole.h"
#include "simcam/renderer.h"
#include "simcam/scene_file.h"
#include "temporary_folder.h"

namespace crowdscope::testing {
namespace {

// CPU time used by all threads of the process together, so work on a thread of the bridge or
// driver counts too. Only the difference of two calls is of use: 2 s and 500000000 ns read as 2.5.
double processCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + now.tv_nsec / 1e9;
}

class OpenNi2Bridge : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { useTestOpenNi2InThisProcess(); }

  // A registry holding the bridge alone, with `settings` as its openni2.yaml.
  const PrivateRegistry& bridgeWith(const std::string& settings) {
    // A second call in the same test would destroy the registry of the first, which a session
    // still open over it needs. The tests call this once each, and their local session is gone
    // before the fixture's members are.
    registry_ = std::make_unique<PrivateRegistry>(Modules::None);
    const std::string folder = registry_->root() + "/openni2";
    std::filesystem::create_directories(folder);
    // Empty settings write no file at all, so the bridge meets a settings folder without
    // openni2.yaml. The temporary stream is closed at the end of the statement, so the text is on
    // disk before a session reads it.
    if (!settings.empty()) std::ofstream(folder + "/openni2.yaml") << settings;
    registry_->add(openNi2BridgeModulePath(), folder);
    return *registry_;
  }

  TemporaryFolder folder_;
  std::unique_ptr<PrivateRegistry> registry_;
};

TEST_F(OpenNi2Bridge, ShowsARecordingFrameByFrameAsTheSimulatedCameraRenderedIt) {
  const std::string recording = recordScene(kWalkAcross, 2.0, folder_.path());
  DepthSession session(bridgeWith("uri: " + recording + "\npacing: unpaced\n"));
  ASSERT_EQ(session.creationStatus(), XN_STATUS_OK) << session.errors();
  expectSensor(session.depth(), 10000, kSimulatedHorizontalFov, kSimulatedVerticalFov);
  ASSERT_EQ(session.start(), XN_STATUS_OK);

  // The recording holds the camera's frames 1 to 60; played back, frame k has
  // id k and the time since the first.
  simcam::Renderer renderer(simcam::parseScene(kWalkAcross, "scene"));
  simcam::Frame rendered;
  for (std::uint32_t k = 1; k <= 60; ++k) {
    ASSERT_EQ(session.waitForFrame(), XN_STATUS_OK) << "frame " << k << "\n" << session.errors();
    // Stops the test at the first skipped or repeated frame, since each later picture would be
    // compared with the wrong rendering.
    ASSERT_EQ(xnGetFrameID(session.depth()), k);
    // Microseconds at 30 frames a second, rounded down: 33333 for frame 1, 66666 for frame 2,
    // 100000 for frame 3. Less the first frame's 33333, the playback times expected are 0, 33333
    // and 66667. Dividing before subtracting matters, as 2 * 1000000 / 30 would give 66666 for
    // frame 3.
    const std::uint64_t cameraTime = std::uint64_t(k) * 1000000 / 30;
    EXPECT_EQ(xnGetTimestamp(session.depth()), cameraTime - 1000000 / 30) << "frame " << k;
    renderer.render(k, cameraTime, rendered);
    const XnDepthPixel* map = xnGetDepthMap(session.depth());
    int differing = 0;
    for (int p = 0; p < simcam::kPixels; ++p) differing += map[p] != rendered.depth[p];
    ASSERT_EQ(differing, 0) << "frame " << k;
  }
  EXPECT_EQ(session.waitForFrame(), XN_STATUS_EOF);
  EXPECT_NE(session.errors().find("OpenNI 2 bridge: the recording '" + recording + "' has ended\n"),
            std::string::npos)
      << session.errors();

  // Ended, the node waits to be stopped without spinning a core.
  const double cpuBefore = processCpuSeconds();
  // The session is still started here, so its threads are alive while the test sleeps. A thread
  // polling without a pause would use about one second of CPU, four times the limit.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_LT(processCpuSeconds() - cpuBefore, 0.25) << "seconds of CPU in one second after the end";
}

TEST_F(OpenNi2Bridge, PlaysARecordingInRealTimeAndOverAgainWithTimeGoingOn) {
  const std::string recording = recordScene(kWalkAcross, 1.0, folder_.path());
  const PrivateRegistry& registry = bridgeWith("uri: hall.oni\nrepeat: true\n");  // a file beside the settings
  // The copy has to be in place before the session is made, because a missing recording already
  // fails the creation of the node.
  std::filesystem::copy_file(recording, registry.root() + "/openni2/hall.oni");
  DepthSession replay(registry);
  ASSERT_EQ(replay.creationStatus(), XN_STATUS_OK) << replay.errors();
  ASSERT_EQ(replay.start(), XN_STATUS_OK);
  ASSERT_EQ(replay.waitForFrame(), XN_STATUS_OK);
  // The clock starts only after the first frame has arrived, so the time taken to open the
  // recording can't hide a playback that runs too fast.
  const auto start = std::chrono::steady_clock::now();
  const XnUInt64 firstTime = xnGetTimestamp(replay.depth());
  XnUInt32 lastId = xnGetFrameID(replay.depth());
  XnUInt64 lastTime = firstTime;
  // The recording lasts one second, so 1500000 microseconds can only be reached by going past its
  // end into the second playing. The strict comparisons below would fail there if ids or
  // timestamps fell back to those of the first frame.
  while (lastTime - firstTime < 1500000) {  // one and a half times the recording
    ASSERT_EQ(replay.waitForFrame(), XN_STATUS_OK) << replay.errors();
    EXPECT_GT(xnGetFrameID(replay.depth()), lastId);
    EXPECT_GT(xnGetTimestamp(replay.depth()), lastTime);
    lastId = xnGetFrameID(replay.depth());
    lastTime = xnGetTimestamp(replay.depth());
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Only a lower bound, with 0.1 s of slack: 1.4 s of real time passes, and a slow machine taking
  // longer does too.
  EXPECT_GE(seconds, 1.5 - 0.1) << "faster than the recording's own time";
}

TEST_F(OpenNi2Bridge, ShowsTheDummyDeviceAt640x480WithNominalOptics) {
  DepthSession session(bridgeWith("uri: Dummy\n"));
  ASSERT_EQ(session.creationStatus(), XN_STATUS_OK) << session.errors();
  // The dummy device reports neither optics nor a depth range.
  EXPECT_EQ(session.errors(),
            "OpenNI 2 bridge: the device 'Dummy' gives no field of view; taking 58.1 x 45.3 degrees\n"
            "OpenNI 2 bridge: the device 'Dummy' gives no maximum depth; taking 10000 mm\n");
  expectSensor(session.depth(), 10000, kSimulatedHorizontalFov, kSimulatedVerticalFov);
  ASSERT_EQ(session.start(), XN_STATUS_OK);

  // Starting from zero also requires the first frame to have an id and a timestamp above zero.
  XnUInt32 lastId = 0;
  XnUInt64 lastTime = 0;
  for (int frame = 0; frame < 10; ++frame) {
    ASSERT_EQ(session.waitForFrame(), XN_STATUS_OK);
    EXPECT_GT(xnGetFrameID(session.depth()), lastId);
    EXPECT_GT(xnGetTimestamp(session.depth()), lastTime);
    // The timestamps must be whole multiples of 33000: 66000 passes, while a time counted in
    // thirtieths of a second, such as 33333, leaves 333.
    EXPECT_EQ(xnGetTimestamp(session.depth()) % 33000, 0u) << "the device's own clock";
    lastId = xnGetFrameID(session.depth());
    lastTime = xnGetTimestamp(session.depth());
  }
  // Its 320 x 240 picture, each pixel shown as four.
  const XnDepthPixel* map = xnGetDepthMap(session.depth());
  int unlike = 0;
  for (int y = 0; y < 480; y += 2) {
    for (int x = 0; x < 640; x += 2) {
      // The top left pixel of a two by two block, compared with its three neighbours. For x = 2
      // and y = 4 it is index 2562, against 2563, 3202 and 3203. A block adds at most one to the
      // count, however many of its pixels differ.
      const XnDepthPixel p = map[y * 640 + x];
      unlike += map[y * 640 + x + 1] != p || map[(y + 1) * 640 + x] != p || map[(y + 1) * 640 + x + 1] != p;
    }
  }
  EXPECT_EQ(unlike, 0);

  // The dummy device does not wait for its frame thread when its stream
  // stops, and that thread crashes the process if it wakes to a destroyed
  // stream: it is given a few frames' time to see the stop first.
  ASSERT_EQ(session.stop(), XN_STATUS_OK);
  // Has to come before the end of the test, where the session's destructor shuts OpenNI down. At
  // 33 ms a frame this is about six frames.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

TEST_F(OpenNi2Bridge, WithoutACameraItsCreationFailsSayingSo) {
  DepthSession session(bridgeWith(""));
  EXPECT_EQ(session.creationStatus(), XN_STATUS_DEVICE_NOT_CONNECTED);
  const std::string errors = session.errors();
  // Searching backwards from position 0 can match only at the very start, so nothing may be
  // printed before this line.
  EXPECT_EQ(errors.rfind("OpenNI 2 bridge: OpenNI 2 found no depth camera (", 0), 0u) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

struct BadInput {
  const char* name;
  // A function and not a string, because the parameters are built before a test runs, when its
  // folder and recording do not exist yet.
  std::function<std::string(const std::string& folder, const std::string& recording)> settings;
  XnStatus status;
  const char* says;  // in the one line on standard error
};

// The fixture already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class OpenNi2BridgeRefuses : public OpenNi2Bridge, public ::testing::WithParamInterface<BadInput> {};

TEST_P(OpenNi2BridgeRefuses, WithOneLineAndAFailedCreation) {
  const std::string recording = recordScene(kWalkAcross, 0.5, folder_.path());
  // The settings function runs first and writes the file it names, if it makes one, so that file
  // exists when the session opens the node.
  DepthSession session(bridgeWith(GetParam().settings(folder_.path(), recording)));
  EXPECT_EQ(session.creationStatus(), GetParam().status) << xnGetStatusString(session.creationStatus());
  const std::string errors = session.errors();
  EXPECT_NE(errors.find(GetParam().says), std::string::npos) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

// A copy of the first `bytes` of a file.
std::string cutShort(const std::string& from, std::uintmax_t bytes, const std::string& to) {
  // Works on a copy, so the recording itself stays whole. The target must not exist yet, or
  // copy_file throws.
  std::filesystem::copy_file(from, to);
  std::filesystem::resize_file(to, bytes);
  return to;
}

// The first four cases fail on the file that uri names, the last three on the settings text. The
// unknown key stands beside a uri that works, so the key alone can be the cause, and the number
// after openni2.yaml is the line at fault: 2 for that key, 1 for the others.
INSTANTIATE_TEST_SUITE_P(
    Files, OpenNi2BridgeRefuses,
    ::testing::Values(
        BadInput{"MissingRecording",
                 [](const std::string& folder, const std::string&) { return "uri: " + folder + "/gone.oni\n"; },
                 XN_STATUS_OS_FILE_NOT_FOUND, "there is no recording '"},
        BadInput{"TruncatedRecording",
                 [](const std::string& folder, const std::string& recording) {
                   // Half the size keeps the beginning of a real recording and loses its end,
                   // unlike the next two cases, which hold nothing of a recording.
                   return "uri: " + cutShort(recording, std::filesystem::file_size(recording) / 2, folder + "/cut.oni") + "\n";
                 },
                 XN_STATUS_CORRUPT_FILE, "is not a recording OpenNI 2 can play (not a recording, or cut short)"},
        BadInput{"EmptyFile",
                 [](const std::string& folder, const std::string&) {
                   // Opening the stream creates the file, and closing it at once leaves it with no
                   // bytes.
                   std::ofstream(folder + "/empty.oni");
                   return "uri: " + folder + "/empty.oni\n";
                 },
                 XN_STATUS_CORRUPT_FILE, "empty.oni' is not a recording"},
        BadInput{"TextFile",
                 [](const std::string& folder, const std::string&) {
                   std::ofstream(folder + "/notes.oni") << "not a recording\n";
                   return "uri: " + folder + "/notes.oni\n";
                 },
                 XN_STATUS_CORRUPT_FILE, "notes.oni' is not a recording"},
        BadInput{"UnknownSetting", [](const std::string&, const std::string&) { return "uri: Dummy\nloop: true\n"; },
                 XN_STATUS_BAD_PARAM, "openni2.yaml:2: unknown key 'loop' (known keys: uri, repeat, pacing)"},
        BadInput{"BadPacing", [](const std::string&, const std::string&) { return "pacing: fast\n"; },
                 XN_STATUS_BAD_PARAM, "openni2.yaml:1: pacing: expected real-time or unpaced, got 'fast'"},
        BadInput{"SettingsNotAMap", [](const std::string&, const std::string&) { return "- uri\n"; },
                 XN_STATUS_BAD_PARAM, "openni2.yaml:1: expected keys with values"}),
    CaseName());

}  // namespace
}  // namespace crowdscope::testing
