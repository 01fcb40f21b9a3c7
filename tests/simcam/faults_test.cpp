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

struct FaultCase {
  const char* name;
  const char* faults;
  std::vector<Wait> waits;
};

class InjectedFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(InjectedFaults, GiveTheirStatusFromTheWait) {
  CameraSession camera(std::string("camera: {height: 2.3, tilt: 20}\npacing: unpaced\nfaults:\n") + GetParam().faults);
  ASSERT_EQ(camera.creationStatus(), XN_STATUS_OK) << statusText(camera.creationStatus());
  ASSERT_EQ(camera.start(), XN_STATUS_OK);
  int n = 0;
  for (const Wait& expected : GetParam().waits) {
    SCOPED_TRACE("wait " + std::to_string(++n));
    // OpenNI's own wait, whose time-out a stall shows, also under emulation.
    const XnStatus status = xnWaitOneUpdateAll(camera.context(), camera.depth());
    EXPECT_EQ(status, expected.status) << statusText(status);
    EXPECT_EQ(xnGetFrameID(camera.depth()), expected.frameId);
    EXPECT_EQ(xnGetTimestamp(camera.depth()), expected.timestamp);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, InjectedFaults,
    ::testing::Values(
        // A failing frame is lost; the frame before it stays current.
        FaultCase{"FailingUpdates",
                  "  fail_updates:\n"
                  "    - {frame: 3, status: 65570}\n"
                  "    - {frames: [5, 6], status: 65537}\n",
                  {{0, 1, 33333}, {0, 2, 66666}, {65570, 2, 66666}, {0, 4, 133333},
                   {65537, 4, 133333}, {65537, 4, 133333}, {0, 7, 233333}}},
        // No frame for 3 s: the 2 s wait times out, then the frames go on, their
        // timestamps 3 s later on the 30 Hz grid.
        FaultCase{"Stall",
                  "  stalls:\n"
                  "    - {after_frame: 2, seconds: 3}\n",
                  {{0, 1, 33333}, {0, 2, 66666}, {kTimeOut, 2, 66666}, {0, 3, 3100000}, {0, 4, 3133333}}}),
    CaseName());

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
