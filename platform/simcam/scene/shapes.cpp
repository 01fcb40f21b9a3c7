#include "shapes.h"

#include <algorithm>
#include <cmath>

namespace crowdscope::simcam {

namespace {

constexpr float kRadiansPerDegree = 3.14159265358979f / 180.0f;

// The nearer root of a t^2 + 2 b t + c = 0 when the origin is outside (c > 0).
float nearerRoot(float a, float b, float c) {
  if (c <= 0 || a <= 0) return kMiss;
  const float discriminant = b * b - a * c;
  if (discriminant < 0) return kMiss;
  const float t = (-b - std::sqrt(discriminant)) / a;
  return t > 0 ? t : kMiss;
}

}  // namespace

Bounds boundsOf(const Sphere& sphere) {
  const Vec3 r{sphere.radius, sphere.radius, sphere.radius};
  return {sphere.center - r, sphere.center + r};
}

Bounds boundsOf(const UprightCylinder& cylinder) {
  const float r = std::max(cylinder.across, cylinder.along);
  return {{cylinder.center.x - r, cylinder.bottom, cylinder.center.z - r},
          {cylinder.center.x + r, cylinder.top, cylinder.center.z + r}};
}

SphereHit::SphereHit(const Sphere& sphere, Vec3 origin)
    : fromCenter_(origin - sphere.center),
      outside_(dot(fromCenter_, fromCenter_) - sphere.radius * sphere.radius) {}

float SphereHit::operator()(Vec3 direction) const {
  return nearerRoot(dot(direction, direction), dot(fromCenter_, direction), outside_);
}

UprightCylinderHit::UprightCylinderHit(const UprightCylinder& cylinder, Vec3 origin)
    : bottom_(cylinder.bottom), top_(cylinder.top) {
  const FloorPoint right{cylinder.facing.z, -cylinder.facing.x};
  scaledAcross_ = {right.x / cylinder.across, right.z / cylinder.across};
  scaledAlong_ = {cylinder.facing.x / cylinder.along, cylinder.facing.z / cylinder.along};
  const float dx = origin.x - cylinder.center.x;
  const float dz = origin.z - cylinder.center.z;
  originAcross_ = dx * scaledAcross_.x + dz * scaledAcross_.z;
  originAlong_ = dx * scaledAlong_.x + dz * scaledAlong_.z;
  originY_ = origin.y;
  outside_ = originAcross_ * originAcross_ + originAlong_ * originAlong_ - 1;
}

float UprightCylinderHit::operator()(Vec3 direction) const {
  const float across = direction.x * scaledAcross_.x + direction.z * scaledAcross_.z;
  const float along = direction.x * scaledAlong_.x + direction.z * scaledAlong_.z;
  const float side = nearerRoot(across * across + along * along,
                                originAcross_ * across + originAlong_ * along, outside_);
  if (side == kMiss) return kMiss;
  const float y = originY_ + side * direction.y;
  if (y >= bottom_ && y <= top_) return side;
  // The ray passes above or below the side wall where it meets it: it can only
  // enter through the cap on that side.
  const float capY = y > top_ ? top_ : bottom_;
  if (direction.y == 0) return kMiss;
  const float t = (capY - originY_) / direction.y;
  if (t <= side) return kMiss;
  const float a = originAcross_ + t * across;
  const float b = originAlong_ + t * along;
  return a * a + b * b <= 1 ? t : kMiss;
}

float hitFloor(Vec3 origin, Vec3 direction) {
  if (direction.y >= 0 || origin.y <= 0) return kMiss;
  return -origin.y / direction.y;
}

float hitWall(const Wall& wall, Vec3 origin, Vec3 direction) {
  const float ex = wall.to.x - wall.from.x;
  const float ez = wall.to.z - wall.from.z;
  // Solve origin + t d = from + s e (horizontally) for t and s.
  const float denominator = direction.x * ez - direction.z * ex;
  if (denominator == 0) return kMiss;
  const float ox = wall.from.x - origin.x;
  const float oz = wall.from.z - origin.z;
  const float t = (ox * ez - oz * ex) / denominator;
  const float s = (ox * direction.z - oz * direction.x) / denominator;
  if (t <= 0 || s < 0 || s > 1) return kMiss;
  const float y = origin.y + t * direction.y;
  return y >= 0 && y <= wall.height ? t : kMiss;
}

float hitBox(const Box& box, Vec3 origin, Vec3 direction) {
  // Slabs in the box's own axes, which turn with its yaw.
  const float yaw = box.yaw * kRadiansPerDegree;
  const FloorPoint axisX{std::cos(yaw), -std::sin(yaw)};
  const FloorPoint axisZ{std::sin(yaw), std::cos(yaw)};
  const float dx = origin.x - box.center.x;
  const float dz = origin.z - box.center.z;
  const float o[3] = {dx * axisX.x + dz * axisX.z, origin.y - box.height / 2, dx * axisZ.x + dz * axisZ.z};
  const float d[3] = {direction.x * axisX.x + direction.z * axisX.z, direction.y,
                      direction.x * axisZ.x + direction.z * axisZ.z};
  const float half[3] = {box.width / 2, box.height / 2, box.depth / 2};
  float enter = 0, leave = kMiss;
  for (int i = 0; i < 3; ++i) {
    if (d[i] == 0) {
      if (std::fabs(o[i]) > half[i]) return kMiss;
      continue;
    }
    float t0 = (-half[i] - o[i]) / d[i];
    float t1 = (half[i] - o[i]) / d[i];
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
  }
  return enter > 0 && enter <= leave ? enter : kMiss;
}

}  // namespace crowdscope::simcam
