// The camera's map output mode, depth range, field of view and frame timing, as
// OpenNI reports them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <string>

#include "camera_session.h"

namespace crowdscope::simcam::testing {
namespace {

constexpr const char* kEmptyRoom = R"(
camera: {height: 2.3, tilt: 20}
pacing: unpaced
)";

TEST(CameraMode, Accepts640x480At30AndRefusesOtherModes) {
  CameraSession camera(kEmptyRoom);
  ASSERT_EQ(camera.creationStatus(), XN_STATUS_OK) << statusText(camera.creationStatus());

  const XnMapOutputMode supported{640, 480, 30};
  EXPECT_EQ(xnSetMapOutputMode(camera.depth(), &supported), XN_STATUS_OK);
  for (const XnMapOutputMode mode : {XnMapOutputMode{320, 240, 30}, XnMapOutputMode{640, 480, 60},
                                     XnMapOutputMode{1280, 1024, 30}}) {
    EXPECT_EQ(xnSetMapOutputMode(camera.depth(), &mode), XN_STATUS_BAD_PARAM)
        << mode.nXRes << " x " << mode.nYRes << " at " << mode.nFPS;
  }
  XnMapOutputMode current{};
  ASSERT_EQ(xnGetMapOutputMode(camera.depth(), &current), XN_STATUS_OK);
  EXPECT_EQ(current.nXRes, 640u);
  EXPECT_EQ(current.nYRes, 480u);
  EXPECT_EQ(current.nFPS, 30u);
}

TEST(CameraMode, ReportsMaxDepthAndAFieldOfViewWithSquarePixels) {
  CameraSession camera(kEmptyRoom);
  ASSERT_EQ(camera.creationStatus(), XN_STATUS_OK) << statusText(camera.creationStatus());
  EXPECT_EQ(xnGetDeviceMaxDepth(camera.depth()), 10000);

  XnFieldOfView fov{};
  ASSERT_EQ(xnGetDepthFieldOfView(camera.depth(), &fov), XN_STATUS_OK);
  EXPECT_NEAR(fov.fHFOV * 180 / M_PI, 58.0, 0.5);
  EXPECT_NEAR(std::tan(fov.fVFOV / 2) / std::tan(fov.fHFOV / 2), 480.0 / 640.0, 1e-9);
}

// Frame n has id n and timestamp n x 1000000 / 30 us, rounded down.
TEST(CameraTiming, UnpacedFramesCountUpOnThe30HzGrid) {
  CameraSession camera(kEmptyRoom);
  ASSERT_EQ(camera.creationStatus(), XN_STATUS_OK) << statusText(camera.creationStatus());
  ASSERT_EQ(camera.start(), XN_STATUS_OK);
  for (XnUInt32 n = 1; n <= 40; ++n) {
    ASSERT_EQ(camera.waitForFrame(), XN_STATUS_OK) << "frame " << n;
    EXPECT_EQ(xnGetFrameID(camera.depth()), n);
    EXPECT_EQ(xnGetTimestamp(camera.depth()), static_cast<XnUInt64>(n) * 1000000 / 30) << "frame " << n;
  }
}

// A real-time camera drops a frame that is not taken before the next is due, so
// a busy test machine may see gaps in the ids; timestamps still follow them.
TEST(CameraTiming, RealTimeFramesComeNoFasterThan30PerSecond) {
  CameraSession camera("camera: {height: 2.3, tilt: 20}\npacing: real-time\n");
  ASSERT_EQ(camera.creationStatus(), XN_STATUS_OK) << statusText(camera.creationStatus());
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(camera.start(), XN_STATUS_OK);
  XnUInt32 previous = 0;
  for (int n = 1; n <= 10; ++n) {
    ASSERT_EQ(camera.waitForFrame(), XN_STATUS_OK) << "frame " << n;
    const XnUInt32 id = xnGetFrameID(camera.depth());
    EXPECT_GT(id, previous);
    EXPECT_EQ(xnGetTimestamp(camera.depth()), static_cast<XnUInt64>(id) * 1000000 / 30) << "frame " << id;
    // Frame n is due n / 30 s after the start; a lower bound cannot be flaky.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::microseconds(id * 1000000ull / 30));
    previous = id;
  }
}

// A device that drops frames and whose clock jitters: ids still count up (with
// gaps where frames were lost), timestamps still rise and stay within 10 ms of
// the grid, and the truth holds exactly the delivered frames, stamped alike.
TEST(CameraTiming, DroppedFramesAndAJitteringClockKeepIdsAndTimestampsRising) {
  const TemporaryFolder folder;
  const std::string truthPath = folder.path() + "/truth.txt";
  CameraSession camera("sensor: {dropped_frames: 0.2, clock_jitter: 3}\npacing: unpaced\ntruth: {path: " + truthPath +
                       "}\n");
  ASSERT_EQ(camera.creationStatus(), XN_STATUS_OK) << statusText(camera.creationStatus());
  ASSERT_EQ(camera.start(), XN_STATUS_OK);
  std::map<XnUInt32, XnUInt64> delivered;
  XnUInt32 lastId = 0;
  XnUInt64 lastTimestamp = 0;
  double largestError = 0;
  for (int n = 0; n < 60; ++n) {
    ASSERT_EQ(camera.waitForFrame(), XN_STATUS_OK) << "frame " << n;
    const XnUInt32 id = xnGetFrameID(camera.depth());
    const XnUInt64 timestamp = xnGetTimestamp(camera.depth());
    ASSERT_GT(id, lastId);
    ASSERT_GT(timestamp, lastTimestamp);
    const double error = double(timestamp) - double(id) * 1000000 / 30;
    ASSERT_LE(std::fabs(error), 10000.0) << "frame " << id;
    largestError = std::max(largestError, std::fabs(error));
    delivered[id] = timestamp;
    lastId = id;
    lastTimestamp = timestamp;
  }
  ASSERT_EQ(xnStopGeneratingAll(camera.context()), XN_STATUS_OK);
  EXPECT_GE(lastId, 66u) << "about one frame in five lost";
  EXPECT_LE(lastId, 90u);
  EXPECT_GT(largestError, 3000.0) << "us off the grid";

  std::map<XnUInt32, XnUInt64> truth;
  std::ifstream in(truthPath);
  std::string word;
  while (in >> word) {
    XnUInt32 id = 0;
    XnUInt64 timestamp = 0;
    if (word == "frame" && in >> id >> timestamp && id <= lastId) truth[id] = timestamp;
  }
  EXPECT_EQ(truth, delivered);
}

// In real time each frame still waits for its own moment, clock error and all.
TEST(CameraTiming, RealTimeFramesOfAJitteringClockComeNoEarlierThanTheirTimestamps) {
  CameraSession camera("sensor: {dropped_frames: 0.2, clock_jitter: 3}\npacing: real-time\n");
  ASSERT_EQ(camera.creationStatus(), XN_STATUS_OK) << statusText(camera.creationStatus());
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(camera.start(), XN_STATUS_OK);
  for (int n = 1; n <= 10; ++n) {
    ASSERT_EQ(camera.waitForFrame(), XN_STATUS_OK) << "frame " << n;
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::microseconds(xnGetTimestamp(camera.depth())));
  }
}

TEST(CameraTiming, BeforeTheFirstFrameTheMapIsEmpty) {
  CameraSession camera(kEmptyRoom);
  ASSERT_EQ(camera.creationStatus(), XN_STATUS_OK) << statusText(camera.creationStatus());
  const XnDepthPixel* map = xnGetDepthMap(camera.depth());
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(map[0], 0);
  EXPECT_EQ(map[640 * 480 - 1], 0);
  EXPECT_EQ(xnGetFrameID(camera.depth()), 0u);
}

}  // namespace
}  // namespace crowdscope::simcam::testing
