// Solid shapes and where a ray from the camera first meets them. Rays start at the
// camera; a hit is the ray parameter, which is the depth in metres (see CameraRig).
// Every function returns kMiss when the ray misses or the camera is inside.
#pragma once

#include <cmath>
#include <limits>

#include "simcam/geometry.h"
#include "simcam/scene.h"
#include "vector_loops/vector_loops.h"

namespace crowdscope::simcam {

constexpr float kMiss = std::numeric_limits<float>::infinity();

struct Sphere {
  Vec3 center;
  float radius = 0;
};

// An upright cylinder with an elliptic cross-section: semi-axis `across` along the
// horizontal unit vector `facing` rotated to its right, semi-axis `along` along `facing`.
struct UprightCylinder {
  FloorPoint center;
  FloorPoint facing{0, 1};
  float across = 0, along = 0;
  float bottom = 0, top = 0;
};

// The bounding box of a shape, for finding the pixels it may cover.
struct Bounds {
  Vec3 low, high;
};
Bounds boundsOf(const Sphere& sphere);
Bounds boundsOf(const UprightCylinder& cylinder);

// Columns first..last of an image row.
struct ColumnSpan {
  int first = 0, last = -1;
};

// The columns c in [left, right] where q2 c^2 + q1 c + q0 >= 0 may hold, widened
// by a pixel against rounding; all of them unless q2 < 0.
ColumnSpan spanWhereNotNegative(double q2, double q1, double q0, int left, int right);

// A shape prepared for many rays from one origin. Both kinds meet a ray where a
// quadratic in its ray parameter has a root; along an image row, whose rays are
// rowStart + column * step, its discriminant is a quadratic in the column, which
// gives the columns that can meet the shape without trying each.
class SphereHit {
 public:
  SphereHit(const Sphere& sphere, Vec3 origin);
  float operator()(Vec3 direction) const;
  ColumnSpan columns(Vec3 rowStart, Vec3 step, int left, int right) const;

 private:
  Vec3 fromCenter_;
  float outside_;  // |origin - center|^2 - r^2
};

class UprightCylinderHit {
 public:
  UprightCylinderHit(const UprightCylinder& cylinder, Vec3 origin);
  float operator()(Vec3 direction) const;
  ColumnSpan columns(Vec3 rowStart, Vec3 step, int left, int right) const;

 private:
  // The cross-section in units of its semi-axes, where it is the unit circle.
  FloorPoint scaledAcross_, scaledAlong_;  // per metre of direction
  float originAcross_, originAlong_, originY_;
  float outside_;
  float bottom_, top_;
  float capY_;  // of the cap facing the camera; NaN when the camera sees neither
};

// Inline and free of branches: they run for every pixel a person may cover, in
// loops that vectorise.

// A sphere or the side of a cylinder: the nearer root of a t^2 + 2 b t + c, which
// only counts where the discriminant is not negative and the root is ahead.
inline float SphereHit::operator()(Vec3 direction) const {
  const float a = dot(direction, direction);
  const float b = dot(fromCenter_, direction);
  const float discriminant = b * b - a * outside_;
  const float t = (-b - std::sqrt(std::fabs(discriminant))) / a;
  return pick((outside_ > 0) & (discriminant >= 0) & (t > 0), t, kMiss);
}

inline float UprightCylinderHit::operator()(Vec3 direction) const {
  const float across = direction.x * scaledAcross_.x + direction.z * scaledAcross_.z;
  const float along = direction.x * scaledAlong_.x + direction.z * scaledAlong_.z;
  const float a = across * across + along * along;
  const float b = originAcross_ * across + originAlong_ * along;
  const float discriminant = b * b - a * outside_;
  const float side = (-b - std::sqrt(std::fabs(discriminant))) / a;
  const bool meets = (outside_ > 0) & (discriminant >= 0) & (side > 0);
  const float y = originY_ + side * direction.y;
  const bool sideHit = meets & (y >= bottom_) & (y <= top_);
  // A ray that meets the side above or below the cylinder can still enter it
  // through the cap facing the camera, later than that.
  const float cap = (capY_ - originY_) / direction.y;
  const float capAcross = originAcross_ + cap * across;
  const float capAlong = originAlong_ + cap * along;
  const bool capHit = meets & (cap > side) & (capAcross * capAcross + capAlong * capAlong <= 1);
  return pick(sideHit, side, pick(capHit, cap, kMiss));
}

// Static room parts, hit once per pixel when the room is rendered.
float hitFloor(Vec3 origin, Vec3 direction);
// A vertical rectangle between two floor points, from `bottom` to `top` above the floor.
float hitUprightRectangle(FloorPoint from, FloorPoint to, float bottom, float top, Vec3 origin, Vec3 direction);
float hitWall(const Wall& wall, Vec3 origin, Vec3 direction);
float hitBox(const Box& box, Vec3 origin, Vec3 direction);

}  // namespace crowdscope::simcam
