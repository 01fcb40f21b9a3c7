// Two unit axes along the floor (or, without one, the camera's X and Z), so
// that coordinates on them place a point on the floor whatever its height.
#pragma once

#include "vec3.h"

namespace crowdscope::people {

struct FloorAxes {
  Vec3 u{1.0f, 0.0f, 0.0f};
  Vec3 v{0.0f, 0.0f, 1.0f};

  explicit FloorAxes(const Plane* floor) {
    if (floor == nullptr) return;
    const Vec3 n = floor->normal;
    u = u - n.x * n;
    u = (1.0f / length(u)) * u;
    v = {n.y * u.z - n.z * u.y, n.z * u.x - n.x * u.z, n.x * u.y - n.y * u.x};
  }
};

}  // namespace crowdscope::people
