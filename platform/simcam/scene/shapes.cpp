#include "shapes.h"

#include <algorithm>
#include <cmath>

namespace crowdscope::simcam {

namespace {

constexpr float kRadiansPerDegree = 3.14159265358979f / 180.0f;

// The discriminant b^2 - a c of a t^2 + 2 b t + c along a row, where
// a = a0 + a1 col + a2 col^2 and b = b0 + b1 col.
ColumnSpan spanOfRoots(double a0, double a1, double a2, double b0, double b1, double c, int left, int right) {
  return spanWhereNotNegative(b1 * b1 - c * a2, 2 * b0 * b1 - c * a1, b0 * b0 - c * a0, left, right);
}

}  // namespace

ColumnSpan spanWhereNotNegative(double q2, double q1, double q0, int left, int right) {
  if (!(q2 < 0)) return {left, right};
  const double discriminant = q1 * q1 - 4 * q2 * q0;
  if (discriminant < 0) return {};
  const double root = std::sqrt(discriminant);
  const double low = (-q1 + root) / (2 * q2);  // q2 < 0: this is the smaller root
  const double high = (-q1 - root) / (2 * q2);
  if (high < left - 1 || low > right + 1) return {};
  return {std::max(left, static_cast<int>(std::floor(low)) - 1), std::min(right, static_cast<int>(std::ceil(high)) + 1)};
}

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
  capY_ = origin.y > top_ ? top_ : origin.y < bottom_ ? bottom_ : std::numeric_limits<float>::quiet_NaN();
}

ColumnSpan SphereHit::columns(Vec3 rowStart, Vec3 step, int left, int right) const {
  return spanOfRoots(dot(rowStart, rowStart), 2 * dot(rowStart, step), dot(step, step), dot(fromCenter_, rowStart),
                     dot(fromCenter_, step), outside_, left, right);
}

ColumnSpan UprightCylinderHit::columns(Vec3 rowStart, Vec3 step, int left, int right) const {
  const double across0 = rowStart.x * scaledAcross_.x + rowStart.z * scaledAcross_.z;
  const double across1 = step.x * scaledAcross_.x + step.z * scaledAcross_.z;
  const double along0 = rowStart.x * scaledAlong_.x + rowStart.z * scaledAlong_.z;
  const double along1 = step.x * scaledAlong_.x + step.z * scaledAlong_.z;
  return spanOfRoots(across0 * across0 + along0 * along0, 2 * (across0 * across1 + along0 * along1),
                     across1 * across1 + along1 * along1, originAcross_ * across0 + originAlong_ * along0,
                     originAcross_ * across1 + originAlong_ * along1, outside_, left, right);
}

float hitFloor(Vec3 origin, Vec3 direction) {
  if (direction.y >= 0 || origin.y <= 0) return kMiss;
  return -origin.y / direction.y;
}

float hitUprightRectangle(FloorPoint from, FloorPoint to, float bottom, float top, Vec3 origin, Vec3 direction) {
  const float ex = to.x - from.x;
  const float ez = to.z - from.z;
  // Solve origin + t d = from + s e (horizontally) for t and s.
  const float denominator = direction.x * ez - direction.z * ex;
  if (denominator == 0) return kMiss;
  const float ox = from.x - origin.x;
  const float oz = from.z - origin.z;
  const float t = (ox * ez - oz * ex) / denominator;
  const float s = (ox * direction.z - oz * direction.x) / denominator;
  if (t <= 0 || s < 0 || s > 1) return kMiss;
  const float y = origin.y + t * direction.y;
  return y >= bottom && y <= top ? t : kMiss;
}

float hitWall(const Wall& wall, Vec3 origin, Vec3 direction) {
  return hitUprightRectangle(wall.from, wall.to, 0, wall.height, origin, direction);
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
