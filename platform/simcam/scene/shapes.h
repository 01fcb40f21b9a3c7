// Solid shapes and where a ray from the camera first meets them. Rays start at the
// camera; a hit is the ray parameter, which is the depth in metres (see CameraRig).
// Every function returns kMiss when the ray misses or the camera is inside.
#pragma once

#include <algorithm>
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

// A cylinder with an elliptic cross-section and flat ends, in any direction: from
// `base` along the unit `axis` for `length`. Semi-axis `along` lies along the unit
// `facing` (perpendicular to the axis), semi-axis `across` along axis x facing,
// which is facing's right for an upright cylinder.
struct Cylinder {
  Vec3 base;
  Vec3 axis{0, 1, 0};
  Vec3 facing{0, 0, 1};
  float across = 0, along = 0;
  float length = 0;
};

// An upright cylinder standing on `bottom`, its semi-axes turned with `facing`.
Cylinder uprightCylinder(FloorPoint center, FloorPoint facing, float across, float along, float bottom, float top);

// A cylinder with a round cross-section and half-spheres on both ends: every
// point within `radius` of the segment from `from` to `to` (distinct points).
struct Capsule {
  Vec3 from, to;
  float radius = 0;
};

// A box in any orientation: `center`, three orthonormal axes and the half sizes
// along them.
struct Cuboid {
  Vec3 center;
  Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  float half[3] = {0, 0, 0};
};

// The bounding box of a shape, for finding the pixels it may cover.
struct Bounds {
  Vec3 low, high;
};
Bounds boundsOf(const Sphere& sphere);
Bounds boundsOf(const Cylinder& cylinder);
Bounds boundsOf(const Capsule& capsule);
Bounds boundsOf(const Cuboid& cuboid);

// Columns first..last of an image row.
struct ColumnSpan {
  int first = 0, last = -1;
};

// The columns c in [left, right] where q2 c^2 + q1 c + q0 >= 0 may hold, widened
// by a pixel against rounding; all of them unless q2 < 0.
ColumnSpan spanWhereNotNegative(double q2, double q1, double q0, int left, int right);

// The rows of the image as rays from the camera: rowStart(row) = firstRow +
// row * rowStep, the ray through a column: rowStart(row) + column * columnStep.
struct RayGrid {
  Vec3 firstRow, rowStep, columnStep;
};

// The columns of each row where a ray can meet a shape. For the round kinds the
// ray meets the shape where a quadratic in its parameter has a root; its
// discriminant is a quadratic in the column, whose coefficients are polynomials
// in the row, found once per shape. A default RowSpans allows every column.
class RowSpans {
 public:
  RowSpans() = default;
  // A shape that, in a space of its own where rays d become A d, holds the
  // points p with |p|^2 <= |origin|^2 - outside: given the camera there
  // (`origin`) and the grid's vectors mapped by A.
  RowSpans(Vec3 origin, Vec3 firstRow, Vec3 rowStep, Vec3 columnStep, double outside);

  ColumnSpan at(int row, int left, int right) const;

 private:
  bool everywhere_ = true;
  double q2_ = 0, q1_[2] = {}, q0_[3] = {};  // q1 = q1_[0] + q1_[1] row, and so on
};

// A shape prepared for many rays from one origin: where a ray first meets it,
// and the columns of each row that can meet it (a capsule lies inside the
// infinite cylinder round its segment, whose columns are those).
class SphereHit {
 public:
  SphereHit() = default;
  SphereHit(const Sphere& sphere, Vec3 origin);
  float operator()(Vec3 direction) const;
  RowSpans rows(const RayGrid& grid) const;

 private:
  Vec3 fromCenter_;
  float outside_;  // |origin - center|^2 - r^2
};

class CylinderHit {
 public:
  CylinderHit() = default;
  CylinderHit(const Cylinder& cylinder, Vec3 origin);
  float operator()(Vec3 direction) const;
  RowSpans rows(const RayGrid& grid) const;

 private:
  // The cross-section in units of its semi-axes, where it is the unit circle.
  Vec3 scaledAcross_, scaledAlong_;  // per metre of direction
  Vec3 axis_;
  float originAcross_ = 0, originAlong_ = 0, originAxial_ = 0;
  float outside_ = 0;
  float length_ = 0;
  float capAxial_ = 0;  // of the end facing the camera; NaN when the camera sees neither
};

class CapsuleHit {
 public:
  CapsuleHit() = default;
  CapsuleHit(const Capsule& capsule, Vec3 origin);
  float operator()(Vec3 direction) const;
  RowSpans rows(const RayGrid& grid) const;

 private:
  Vec3 axis_;                 // unit, from `from` to `to`
  Vec3 fromOrigin_;           // origin - from
  float originAxial_ = 0;     // of the origin along the axis from `from`
  float length_ = 0;
  float outside_ = 0;         // squared distance of the origin from the axis line - r^2
  float outsideFrom_ = 0;     // |origin - from|^2 - r^2
  float outsideTo_ = 0;       // |origin - to|^2 - r^2
};

class CuboidHit {
 public:
  CuboidHit() = default;
  CuboidHit(const Cuboid& cuboid, Vec3 origin);
  float operator()(Vec3 direction) const;
  RowSpans rows(const RayGrid&) const { return {}; }

 private:
  Vec3 axes_[3];
  float low_[3] = {}, high_[3] = {};  // the slabs, relative to the origin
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

inline float CylinderHit::operator()(Vec3 direction) const {
  const float across = dot(direction, scaledAcross_);
  const float along = dot(direction, scaledAlong_);
  const float axial = dot(direction, axis_);
  const float a = across * across + along * along;
  const float b = originAcross_ * across + originAlong_ * along;
  const float discriminant = b * b - a * outside_;
  const float side = (-b - std::sqrt(std::fabs(discriminant))) / a;
  const bool meets = (outside_ > 0) & (discriminant >= 0) & (side > 0);
  const float position = originAxial_ + side * axial;
  const bool sideHit = meets & (position >= 0) & (position <= length_);
  // A ray that meets the side beyond either end can still enter the cylinder
  // through the end facing the camera, later than that.
  const float cap = (capAxial_ - originAxial_) / axial;
  const float capAcross = originAcross_ + cap * across;
  const float capAlong = originAlong_ + cap * along;
  const bool capHit = meets & (cap > side) & (capAcross * capAcross + capAlong * capAlong <= 1);
  return pick(sideHit, side, pick(capHit, cap, kMiss));
}

// The side of the infinite cylinder round the segment first; a ray that meets it
// beyond an end meets the capsule, if at all, on that end's half-sphere. A ray
// from inside the infinite cylinder can only enter through the end on the
// origin's side.
inline float CapsuleHit::operator()(Vec3 direction) const {
  const float dd = dot(direction, direction);
  const float axial = dot(direction, axis_);
  const float toward = dot(fromOrigin_, direction);
  const float a = dd - axial * axial;
  const float b = toward - originAxial_ * axial;
  const float discriminant = b * b - a * outside_;
  const float side = (-b - std::sqrt(std::fabs(discriminant))) / a;
  const float position = originAxial_ + side * axial;
  const bool outsideLine = outside_ > 0;
  const bool sideHit = outsideLine & (discriminant >= 0) & (side > 0) & (position >= 0) & (position <= length_);
  const bool atTo = (outsideLine & (position > length_)) | (!outsideLine & (originAxial_ > length_));
  const float endToward = toward - pick(atTo, length_, 0.0f) * axial;
  const float endOutside = pick(atTo, outsideTo_, outsideFrom_);
  const float endDiscriminant = endToward * endToward - dd * endOutside;
  const float end = (-endToward - std::sqrt(std::fabs(endDiscriminant))) / dd;
  const bool endHit = (discriminant >= 0) & (endOutside > 0) & (endDiscriminant >= 0) & (end > 0);
  return pick(sideHit, side, pick(endHit, end, kMiss));
}

// Slabs: the ray is inside all three between the latest entry and the earliest
// exit.
inline float CuboidHit::operator()(Vec3 direction) const {
  float enter = 0, leave = kMiss;
  for (int k = 0; k < 3; ++k) {
    const float inverse = 1.0f / dot(direction, axes_[k]);
    const float t0 = low_[k] * inverse;
    const float t1 = high_[k] * inverse;
    enter = std::max(enter, std::min(t0, t1));
    leave = std::min(leave, std::max(t0, t1));
  }
  return pick((enter > 0) & (enter <= leave), enter, kMiss);
}

// Static room parts, hit once per pixel when the room is rendered.
float hitFloor(Vec3 origin, Vec3 direction);
// A vertical rectangle between two floor points, from `bottom` to `top` above the floor.
float hitUprightRectangle(FloorPoint from, FloorPoint to, float bottom, float top, Vec3 origin, Vec3 direction);
float hitWall(const Wall& wall, Vec3 origin, Vec3 direction);
float hitBox(const Box& box, Vec3 origin, Vec3 direction);

}  // namespace crowdscope::simcam
