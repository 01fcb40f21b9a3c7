/*
 * Projects the corners of a bounding box and takes the whole pixels around them, cut to the image.
 */
#include "screen_rect.h"

#include <algorithm>
#include <cmath>

#include "simcam/pinhole.h"

namespace crowdscope::simcam {

ScreenRect screenRectOf(const CameraRig& rig, const Bounds& bounds) {
  // Starts inside out, so that the first corner sets all sides.
  ScreenRect rect{kWidth, kHeight, -1, -1};
  for (int corner = 0; corner < 8; ++corner) {
    // Bits choose the corner: 5 (binary 101) is high x, low y, high z.
    const Vec3 world{corner & 1 ? bounds.high.x : bounds.low.x, corner & 2 ? bounds.high.y : bounds.low.y,
                     corner & 4 ? bounds.high.z : bounds.low.z};
    const Vec3 c = rig.toCamera(world);
    if (c.z < 0.01f) return {0, 0, kWidth - 1, kHeight - 1};  // reaches behind the camera
    const Vec3 p = realWorldToProjective(c);
    rect.left = std::min(rect.left, static_cast<int>(std::floor(p.x)));
    rect.right = std::max(rect.right, static_cast<int>(std::ceil(p.x)));
    rect.top = std::min(rect.top, static_cast<int>(std::floor(p.y)));
    rect.bottom = std::max(rect.bottom, static_cast<int>(std::ceil(p.y)));
  }
  // A box wholly to the left, with right = -5, gets left = 0 and so stays empty.
  rect.left = std::max(rect.left, 0);
  rect.top = std::max(rect.top, 0);
  rect.right = std::min(rect.right, kWidth - 1);
  rect.bottom = std::min(rect.bottom, kHeight - 1);
  return rect;
}

}  // namespace crowdscope::simcam
