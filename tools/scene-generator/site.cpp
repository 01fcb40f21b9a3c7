#include "site.h"

#include <algorithm>
#include <cmath>

#include "simcam/pinhole.h"
#include "simcam/scene_queries.h"

namespace crowdscope::scenes {

namespace {

constexpr float kRadiansPerDegree = 3.14159265f / 180.0f;

float distance(FloorPoint a, FloorPoint b) { return std::hypot(a.x - b.x, a.z - b.z); }

FloorPoint nearestOnSegment(FloorPoint p, FloorPoint a, FloorPoint b) {
  const float dx = b.x - a.x, dz = b.z - a.z;
  const float lengthSquared = dx * dx + dz * dz;
  const float s = lengthSquared > 0 ? std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / lengthSquared, 0.0f, 1.0f) : 0;
  return {a.x + s * dx, a.z + s * dz};
}

// The box turns as the renderer turns it (clockwise seen from above); a point
// inside is its own nearest point.
FloorPoint nearestOnBox(FloorPoint p, const simcam::Box& box) {
  const float yaw = box.yaw * kRadiansPerDegree;
  const FloorPoint axisX{std::cos(yaw), -std::sin(yaw)};
  const FloorPoint axisZ{std::sin(yaw), std::cos(yaw)};
  const float dx = p.x - box.center.x, dz = p.z - box.center.z;
  const float u = std::clamp(dx * axisX.x + dz * axisX.z, -box.width / 2, box.width / 2);
  const float w = std::clamp(dx * axisZ.x + dz * axisZ.z, -box.depth / 2, box.depth / 2);
  return {box.center.x + u * axisX.x + w * axisZ.x, box.center.z + u * axisX.z + w * axisZ.z};
}

// The corners of a box's footprint, and its middle.
std::vector<FloorPoint> footprint(const simcam::Box& box) {
  const float yaw = box.yaw * kRadiansPerDegree;
  const FloorPoint axisX{std::cos(yaw), -std::sin(yaw)};
  const FloorPoint axisZ{std::sin(yaw), std::cos(yaw)};
  std::vector<FloorPoint> points{box.center};
  for (const float u : {-0.5f, 0.5f}) {
    for (const float w : {-0.5f, 0.5f}) {
      points.push_back({box.center.x + u * box.width * axisX.x + w * box.depth * axisZ.x,
                        box.center.z + u * box.width * axisX.z + w * box.depth * axisZ.z});
    }
  }
  return points;
}

// Furniture keeps this far from walls and other pieces, so that people pass.
constexpr float kPassage = 0.9f;
// Nothing stands within this of a camera below head height (it stands on the floor).
constexpr float kLowCameraHeight = 2.0f, kCameraKeepOut = 0.8f;

}  // namespace

Site::Site(const simcam::CameraPose& camera, float range, std::uint32_t sensorSeed) {
  scene_.camera = camera;
  scene_.sensor.range = range;
  scene_.sensor.seed = sensorSeed;
  scene_.paced = false;
}

Site::Site(const simcam::Scene& scene) : scene_(scene) { scene_.people.clear(); }

void Site::setRoom(float left, float right, float near, float far) {
  left_ = left;
  right_ = right;
  near_ = near;
  far_ = far;
}

void Site::addWall(Side side, float height, int doors, Random& random) {
  walled_[static_cast<int>(side)] = true;
  const bool alongX = side == Side::near || side == Side::far;
  const float fixed = side == Side::left ? left_ : side == Side::right ? right_ : side == Side::near ? near_ : far_;
  const float from = alongX ? left_ : near_, to = alongX ? right_ : far_;
  const FloorPoint outward = side == Side::left    ? FloorPoint{-1, 0}
                             : side == Side::right ? FloorPoint{1, 0}
                             : side == Side::near  ? FloorPoint{0, -1}
                                                   : FloorPoint{0, 1};
  auto point = [&](float along) { return alongX ? FloorPoint{along, fixed} : FloorPoint{fixed, along}; };

  // Doors in random places, apart from each other and from the corners.
  std::vector<std::pair<float, float>> gaps;
  for (int attempt = 0; static_cast<int>(gaps.size()) < doors && attempt < 20; ++attempt) {
    const float width = static_cast<float>(std::round(random.uniform(1.4, 2.0) * 10) / 10);
    const float middle = static_cast<float>(std::round(random.uniform(from + 1.0 + width / 2, to - 1.0 - width / 2) * 10) / 10);
    if (middle - width / 2 < from + 1.0f || middle + width / 2 > to - 1.0f) continue;
    bool apart = true;
    for (const auto& [a, b] : gaps) apart = apart && (middle + width / 2 + 1.0f < a || middle - width / 2 - 1.0f > b);
    if (!apart) continue;
    gaps.push_back({middle - width / 2, middle + width / 2});
    doors_.push_back({point(middle), outward, width});
  }
  std::sort(gaps.begin(), gaps.end());
  float start = from;
  for (const auto& [a, b] : gaps) {
    scene_.walls.push_back({point(start), point(a), height});
    start = b;
  }
  scene_.walls.push_back({point(start), point(to), height});
}

bool Site::addBox(const simcam::Box& box, const std::string& what) {
  for (const FloorPoint corner : footprint(box)) {
    if (!insideRoom(corner) || !clear(corner, 0.05f) || !clearOfWays(corner, 0.3f)) return false;
  }
  // Far enough from walls and every other piece for people to pass between.
  const std::vector<FloorPoint> corners = footprint(box);
  for (const simcam::Wall& wall : scene_.walls) {
    for (const FloorPoint corner : corners) {
      const float gap = distance(corner, nearestOnSegment(corner, wall.from, wall.to));
      if (gap > 0.05f && gap < kPassage) return false;  // against the wall is fine, a slit is not
    }
  }
  for (const simcam::Box& other : scene_.boxes) {
    for (const FloorPoint corner : corners) {
      if (distance(corner, nearestOnBox(corner, other)) < kPassage) return false;
    }
    for (const FloorPoint corner : footprint(other)) {
      if (distance(corner, nearestOnBox(corner, box)) < kPassage) return false;
    }
  }
  for (const simcam::Pillar& pillar : scene_.pillars) {
    if (distance(pillar.center, nearestOnBox(pillar.center, box)) < pillar.radius + kPassage) return false;
  }
  scene_.boxes.push_back(box);
  furniture_.push_back(what);
  return true;
}

bool Site::addPillar(const simcam::Pillar& pillar, const std::string& what) {
  if (!insideRoom(pillar.center) || !clear(pillar.center, pillar.radius + kPassage) ||
      !clearOfWays(pillar.center, pillar.radius + 0.3f)) {
    return false;
  }
  scene_.pillars.push_back(pillar);
  furniture_.push_back(what);
  return true;
}

bool Site::insideRoom(FloorPoint p) const { return p.x > left_ && p.x < right_ && p.z > near_ && p.z < far_; }

bool Site::clear(FloorPoint p, float radius) const {
  for (const simcam::Wall& wall : scene_.walls) {
    if (distance(p, nearestOnSegment(p, wall.from, wall.to)) < radius) return false;
  }
  for (const simcam::Box& box : scene_.boxes) {
    if (distance(p, nearestOnBox(p, box)) < radius) return false;
  }
  for (const simcam::Pillar& pillar : scene_.pillars) {
    if (distance(p, pillar.center) < pillar.radius + radius) return false;
  }
  return true;
}

bool Site::clearPath(FloorPoint a, FloorPoint b, float radius) const {
  const int steps = std::max(1, static_cast<int>(std::ceil(distance(a, b) / 0.05f)));
  for (int i = 0; i <= steps; ++i) {
    const float s = static_cast<float>(i) / steps;
    if (!clear({a.x + s * (b.x - a.x), a.z + s * (b.z - a.z)}, radius)) return false;
  }
  return true;
}

bool Site::clearOfWays(FloorPoint p, float radius) const {
  for (const Door& door : doors_) {
    const FloorPoint front{door.centre.x - 1.0f * door.outward.x, door.centre.z - 1.0f * door.outward.z};
    if (distance(p, front) < 1.0f + radius) return false;
  }
  return scene_.camera.height >= kLowCameraHeight || distance(p, {0, 0}) >= kCameraKeepOut + radius;
}

bool Site::sees(FloorPoint at, float height) const {
  constexpr float margin = 30;  // pixels
  const simcam::Vec3 point = simcam::imagePoint(scene_.camera, {at.x, 0.55f * height, at.z});
  return point.z >= 600 && point.z <= scene_.sensor.range * 1000 - 250 && point.x >= margin &&
         point.x <= simcam::kWidth - margin && point.y >= margin && point.y <= simcam::kHeight - margin;
}

bool Site::hides(FloorPoint at, float height, float radius) const {
  for (const float y : {0.05f * height, 0.5f * height, height}) {
    for (const auto& [dx, dz] : {std::pair{0.0f, 0.0f}, {radius, 0.0f}, {-radius, 0.0f}, {0.0f, radius}, {0.0f, -radius}}) {
      const simcam::Vec3 point = simcam::imagePoint(scene_.camera, {at.x + dx, y, at.z + dz});
      const bool outside = point.z <= 0 || point.z > scene_.sensor.range * 1000 + 300 || point.x < -2 ||
                           point.x > simcam::kWidth + 2 || point.y < -2 || point.y > simcam::kHeight + 2;
      if (!outside && !hiddenBehindWall(at.x + dx, y, at.z + dz)) return false;
    }
  }
  return true;
}

// The line of sight from the camera to the point passes a wall below its top.
bool Site::hiddenBehindWall(float x, float y, float z) const {
  const float eyeHeight = scene_.camera.height;
  for (const simcam::Wall& wall : scene_.walls) {
    // Where the sight line (0, 0) -> (x, z) crosses the wall's line, as fractions of both.
    const float ax = wall.from.x, az = wall.from.z, bx = wall.to.x - ax, bz = wall.to.z - az;
    const float denominator = x * bz - z * bx;
    if (std::abs(denominator) < 1e-6f) continue;
    const float s = (ax * bz - az * bx) / denominator;    // along the sight line
    const float u = (ax * z - az * x) / denominator;      // along the wall
    if (s <= 0 || s >= 1 || u < 0 || u > 1) continue;
    if (eyeHeight + s * (y - eyeHeight) < wall.height) return true;
  }
  return false;
}

}  // namespace crowdscope::scenes
