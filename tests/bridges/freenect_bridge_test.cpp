// The libfreenect bridge under libfreenect's own replay library (fakenect), on
// a recording of a simulated scene in the Kinect's raw format.
#include <XnStatusCodes.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "depth_session.h"
#include "kinect_depth.h"
#include "private_registry.h"
#include "recordings.h"
#include "sensor_checks.h"
#include "simcam/pinhole.h"
#include "simcam/renderer.h"
#include "simcam/scene_file.h"
#include "temporary_folder.h"

namespace crowdscope::testing {
namespace {

constexpr int kFrames = 45;
// The Kinect's 32-bit clock wraps after the 20th frame.
constexpr std::uint32_t kFirstTicks = 0xffffffffu - 19 * 2000000u;

TEST(FreenectBridge, ShowsAKinectRecordingInMillimetresWithTheDevicesTime) {
  TemporaryFolder folder;
  writeFakenectRecording(kWalkAcross, kFrames, kFirstTicks, folder.path());
  useFakenectInThisProcess(folder.path());
  PrivateRegistry registry(Modules::None);
  registry.add(freenectBridgeModulePath());
  DepthSession session(registry);
  ASSERT_EQ(session.creationStatus(), XN_STATUS_OK) << session.errors();
  const freenect::KinectOptics kinect = freenect::KinectOptics::nominal();
  expectSensor(session.depth(), 10000, kinect.horizontalFov(), kinect.verticalFov());
  // A Kinect's optics are what the simulated camera models.
  EXPECT_NEAR(kinect.horizontalFov(), kSimulatedHorizontalFov, 1e-6);
  ASSERT_EQ(session.start(), XN_STATUS_OK);

  simcam::Renderer renderer(simcam::parseScene(kWalkAcross, "scene"));
  simcam::Frame rendered;
  XnUInt32 lastId = 0;
  while (lastId < kFrames) {
    ASSERT_EQ(session.waitForFrame(), XN_STATUS_OK) << "after frame " << lastId << "\n" << session.errors();
    const XnUInt32 k = xnGetFrameID(session.depth());
    ASSERT_GT(k, lastId);
    lastId = k;
    const std::uint64_t cameraTime = std::uint64_t(k) * 1000000 / 30;
    EXPECT_EQ(xnGetTimestamp(session.depth()), kFirstTicks / 60 + cameraTime - 1000000 / 30) << "frame " << k;

    // Equal but where the Kinect's steps of an eighth of a pixel, which the
    // camera's readings lie on, are finer than a millimetre (nearer than 0.6 m).
    renderer.render(k, cameraTime, rendered);
    const XnDepthPixel* map = xnGetDepthMap(session.depth());
    int differing = 0;
    for (int p = 0; p < simcam::kPixels; ++p) {
      const int want = rendered.depth[p], got = map[p];
      if (want != 0 && want < 600) {
        EXPECT_NEAR(got, want, 2) << "frame " << k << " pixel " << p;
      } else {
        differing += got != want;
      }
    }
    EXPECT_EQ(differing, 0) << "frame " << k;
  }
  // The recording's end looks like an unplugged Kinect.
  EXPECT_EQ(session.waitForFrame(), XN_STATUS_DEVICE_NOT_CONNECTED);
  EXPECT_NE(session.errors().find("libfreenect bridge: the Kinect is gone; it is opened again when it returns\n"),
            std::string::npos)
      << session.errors();
}

}  // namespace
}  // namespace crowdscope::testing
