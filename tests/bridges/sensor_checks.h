// What the trackers rely on of a depth sensor, checked through OpenNI.
#pragma once

#include <XnOpenNI.h>

namespace crowdscope::testing {

// 640 x 480 at 30 frames per second and no other mode; the maximum depth and
// the field of view (radians) given.
void expectSensor(XnNodeHandle depth, XnDepthPixel maxDepth, double horizontalFov, double verticalFov);

// The simulated camera's optics, which the project's recordings carry.
constexpr double kSimulatedHorizontalFov = 1.0144686707507438;
constexpr double kSimulatedVerticalFov = 0.7898094344964474;

}  // namespace crowdscope::testing
