// Faults the scene injects, as the caller of xnWaitOneUpdateAll sees them.
#include <gtest/gtest.h>

#include <vector>

#include "camera_session.h"

namespace crowdscope::simcam::testing {
namespace {

constexpr XnStatus kTimeOut = 65559;  // "A timeout has occurred when waiting for new data!"

struct Wait {
  XnStatus status;
  XnUInt32 frameId;  // current after the wait
  XnUInt64 timestamp;
};

// OpenNI's own wait, whose time-out a stall shows, also under emulation;
// tried again up to `tries` times in all while it times out.
XnStatus waitForNewData(CameraSession& camera, int tries) {
  XnStatus status;
  do {
    status = xnWaitOneUpdateAll(camera.context(), camera.depth());
  } while (status == kTimeOut && --tries > 0);
  return status;
}

void expectWaits(CameraSession& camera, const std::vector<Wait>& waits, int tries = 1) {
  int n = 0;
  for (const Wait& expected : waits) {
    SCOPED_TRACE("wait " + std::to_string(++n));
    const XnStatus status = waitForNewData(camera, tries);
    EXPECT_EQ(status, expected.status) << statusText(status);
    EXPECT_EQ(xnGetFrameID(camera.depth()), expected.frameId);
    EXPECT_EQ(xnGetTimestamp(camera.depth()), expected.timestamp);
  }
}

const std::string kUnpacedRoomWithFaults = "camera: {height: 2.3, tilt: 20}\npacing: unpaced\nfaults:\n";

TEST(InjectedFaults, AFailingFrameIsLostAndTheFrameBeforeStaysCurrent) {
  CameraSession camera(kUnpacedRoomWithFaults +
                       "  fail_updates:\n"
                       "    - {frame: 3, status: 65570}\n"
                       "    - {frames: [5, 6], status: 65537}\n");
  ASSERT_EQ(camera.creationStatus(), XN_STATUS_OK) << statusText(camera.creationStatus());
  ASSERT_EQ(camera.start(), XN_STATUS_OK);
  expectWaits(camera, {{0, 1, 33333}, {0, 2, 66666}, {65570, 2, 66666}, {0, 4, 133333},
                       {65537, 4, 133333}, {65537, 4, 133333}, {0, 7, 233333}});
}

TEST(InjectedFaults, AStallTimesTheWaitOutThenTheFramesGoOnLater) {
  // No frame for 3 s after frame 2: the 2 s wait times out, then the frames go
  // on, their timestamps 3 s later on the 30 Hz grid. A loaded or emulated
  // machine may take so long to draw a frame that a later wait times out too.
  CameraSession camera(kUnpacedRoomWithFaults +
                       "  stalls:\n"
                       "    - {after_frame: 2, seconds: 3}\n");
  ASSERT_EQ(camera.creationStatus(), XN_STATUS_OK) << statusText(camera.creationStatus());
  ASSERT_EQ(camera.start(), XN_STATUS_OK);
  expectWaits(camera, {{0, 1, 33333}, {0, 2, 66666}, {kTimeOut, 2, 66666}});
  expectWaits(camera, {{0, 3, 3100000}, {0, 4, 3133333}}, 4);
}

TEST(InjectedFaults, HiddenFloorGivesNoReadingsForItsTime) {
  // An empty room of floor alone; frames 3 to 5 (0.1 s to 0.167 s) fall in the span.
  CameraSession camera(
      "camera: {height: 2.3, tilt: 20}\n"
      "pacing: unpaced\n"
      "faults: {floor_hidden: [{from: 0.1, to: 0.19}]}\n");
  ASSERT_EQ(camera.creationStatus(), XN_STATUS_OK) << statusText(camera.creationStatus());
  ASSERT_EQ(camera.start(), XN_STATUS_OK);
  for (int frame = 1; frame <= 7; ++frame) {
    ASSERT_EQ(camera.waitForFrame(), XN_STATUS_OK);
    const XnDepthPixel* map = xnGetDepthMap(camera.depth());
    int readings = 0;
    for (int p = 0; p < 640 * 480; ++p) readings += map[p] != 0;
    if (frame >= 3 && frame <= 5) {
      EXPECT_EQ(readings, 0) << "frame " << frame;
    } else {
      EXPECT_GT(readings, 100000) << "frame " << frame;
    }
  }
}

}  // namespace
}  // namespace crowdscope::simcam::testing
