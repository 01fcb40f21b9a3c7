/*
 * Queries a depth node through OpenNI's C interface and compares its modes, maximum depth and
 * field of view with what the caller expects.
 */
#include "sensor_checks.h"

#include <gtest/gtest.h>

namespace crowdscope::testing {

void expectSensor(XnNodeHandle depth, XnDepthPixel maxDepth, double horizontalFov, double verticalFov) {
  XnMapOutputMode modes[4] = {};
  // Goes in as the array's room and comes back as the number of modes, so a second mode would
  // show. A failed ASSERT leaves only this function, not the calling test.
  XnUInt32 count = 4;
  ASSERT_EQ(xnGetSupportedMapOutputModes(depth, modes, &count), XN_STATUS_OK);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(modes[0].nXRes, 640u);
  EXPECT_EQ(modes[0].nYRes, 480u);
  EXPECT_EQ(modes[0].nFPS, 30u);
  const XnMapOutputMode wanted{640, 480, 30};
  EXPECT_EQ(xnSetMapOutputMode(depth, &wanted), XN_STATUS_OK);

  EXPECT_EQ(xnGetDeviceMaxDepth(depth), maxDepth);
  XnFieldOfView fov{};
  ASSERT_EQ(xnGetDepthFieldOfView(depth, &fov), XN_STATUS_OK);
  EXPECT_NEAR(fov.fHFOV, horizontalFov, 1e-6);
  EXPECT_NEAR(fov.fVFOV, verticalFov, 1e-6);
}

}  // namespace crowdscope::testing
