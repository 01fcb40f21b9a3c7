// The pixels a shape may cover, from its bounding box.
#pragma once

#include "camera_rig.h"
#include "shapes.h"

namespace crowdscope::simcam {

struct ScreenRect {
  int left = 0, top = 0, right = -1, bottom = -1;  // inclusive
};

// The pixels that a shape inside `bounds` may cover (none: left > right); all of
// them when it reaches behind the camera.
ScreenRect screenRectOf(const CameraRig& rig, const Bounds& bounds);

}  // namespace crowdscope::simcam
