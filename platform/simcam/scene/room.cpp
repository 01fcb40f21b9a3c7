#include "room.h"

#include <algorithm>
#include <cmath>

#include "shapes.h"
#include "simcam/pinhole.h"

namespace crowdscope::simcam {

namespace {

// A pane set into a wall along the same line meets the same rays at the same
// depth, give or take rounding: within this it shows instead of the wall.
constexpr float kPaneInWall = 0.005f;  // metres

// Multipath: light that reaches a surface point over a surface that meets it at
// a concave corner travels farther, so the reading lies behind the surface, by
// most at the corner itself and less with the distance from it.
constexpr float kMultipathAtCorner = 0.02f;  // metres
constexpr float kMultipathReach = 0.25f;     // metres, where the error falls to 1/e

float distanceToSegment(FloorPoint a, FloorPoint b, float x, float z) {
  const float ex = b.x - a.x, ez = b.z - a.z;
  const float s = std::clamp(((x - a.x) * ex + (z - a.z) * ez) / (ex * ex + ez * ez), 0.0f, 1.0f);
  return std::hypot(x - (a.x + s * ex), z - (a.z + s * ez));
}

// From a point of the floor to the foot of the nearest thing that stands on it.
float distanceToAFoot(const Scene& scene, float x, float z) {
  float nearest = kMiss;
  for (const Wall& wall : scene.walls) nearest = std::min(nearest, distanceToSegment(wall.from, wall.to, x, z));
  for (const Pillar& pillar : scene.pillars) {
    nearest = std::min(nearest, std::hypot(x - pillar.center.x, z - pillar.center.z) - pillar.radius);
  }
  for (const Box& box : scene.boxes) {
    const float yaw = box.yaw * 3.14159265f / 180.0f;
    const float dx = x - box.center.x, dz = z - box.center.z;
    const float along = std::fabs(dx * std::cos(yaw) - dz * std::sin(yaw)) - box.width / 2;
    const float across = std::fabs(dx * std::sin(yaw) + dz * std::cos(yaw)) - box.depth / 2;
    nearest = std::min(nearest, std::hypot(std::max(along, 0.0f), std::max(across, 0.0f)));
  }
  return std::max(nearest, 0.0f);
}

float multipathAt(const Scene& scene, Vec3 point, bool isFloor) {
  // A point of an upright surface meets the floor at its foot.
  const float corner = isFloor ? distanceToAFoot(scene, point.x, point.z) : scene.floor ? point.y : kMiss;
  return kMultipathAtCorner * std::exp(-corner / kMultipathReach);
}

// Whether a floor point lies in the rectangle with corners `from` and `to`.
bool inside(FloorPoint from, FloorPoint to, float x, float z) {
  return x >= std::min(from.x, to.x) && x <= std::max(from.x, to.x) && z >= std::min(from.z, to.z) &&
         z <= std::max(from.z, to.z);
}

}  // namespace

void renderRoom(const Scene& scene, const CameraRig& rig, RoomImage& image) {
  image.depth.resize(kPixels);
  image.isFloor.resize(kPixels);
  image.material.resize(kPixels);
  image.sunlit.resize(kPixels);
  image.object.assign(kPixels, 0);
  const bool multipath = scene.sensor.profile == SensorProfile::timeOfFlight && scene.sensor.effects.multipath;
  image.multipath.resize(multipath ? kPixels : 0);
  const Vec3 origin = rig.position();
  for (int row = 0; row < kHeight; ++row) {
    for (int column = 0; column < kWidth; ++column) {
      const Vec3 ray = rig.ray(column, row);
      const float floorHit = scene.floor ? hitFloor(origin, ray) : kMiss;
      float nearest = floorHit;
      Material material = Material::matte;
      const auto take = [&](float hit, Material surface) {
        if (hit < nearest) {
          nearest = hit;
          material = surface;
        }
      };
      for (const Wall& wall : scene.walls) take(hitWall(wall, origin, ray), wall.material);
      for (const Box& box : scene.boxes) take(hitBox(box, origin, ray), box.material);
      for (const Pillar& pillar : scene.pillars) {
        const Cylinder shape = uprightCylinder(pillar.center, {0, 1}, pillar.radius, pillar.radius, 0, pillar.height);
        take(CylinderHit(shape, origin)(ray), pillar.material);
      }
      for (const Window& window : scene.windows) {
        const float hit = hitUprightRectangle(window.from, window.to, window.bottom, window.top, origin, ray);
        if (hit != kMiss && hit <= nearest + kPaneInWall) {
          nearest = hit;
          material = Material::glass;
        }
      }
      const bool isFloor = nearest != kMiss && nearest == floorHit;
      const Vec3 point = origin + nearest * ray;
      std::uint8_t sunlit = 0;
      if (isFloor) {
        for (const FloorPatch& patch : scene.floorPatches) {
          if (inside(patch.from, patch.to, point.x, point.z)) material = patch.material;
        }
        for (std::size_t k = 0; k < scene.sunlight.size(); ++k) {
          if (inside(scene.sunlight[k].from, scene.sunlight[k].to, point.x, point.z)) sunlit |= 1u << k;
        }
      }
      const int p = row * kWidth + column;
      image.sunlit[p] = sunlit;
      if (multipath) image.multipath[p] = nearest == kMiss ? 0.0f : multipathAt(scene, point, isFloor);
      image.depth[p] = nearest;
      image.isFloor[p] = isFloor;
      image.material[p] = static_cast<std::uint8_t>(material);
    }
  }
}

}  // namespace crowdscope::simcam
