/*
 * Prepares shapes for ray tests from one origin, and intersects rays with a room's floor, walls
 * and boxes. The constructors of the hit classes work out once what depends on the shape and
 * origin alone, so that each ray costs only its direction terms. Their rows() carries the same
 * terms into a RowSpans, whose at() then narrows an image row to the columns worth testing. Those
 * spans may be too wide but must not be too narrow, since a column left out is a lost hit. The
 * room functions prepare nothing and solve each ray from scratch.
 */
#include "shapes.h"

#include <algorithm>
#include <cmath>

namespace crowdscope::simcam {

namespace {


Vec3 dividedBy(Vec3 v, float s) { return {v.x / s, v.y / s, v.z / s}; }

// The box round the segment from a to b, grown by `reach` on both sides of each world axis; a and
// b may be the same point.
Bounds around(Vec3 a, Vec3 b, Vec3 reach) {
  return {{std::min(a.x, b.x) - reach.x, std::min(a.y, b.y) - reach.y, std::min(a.z, b.z) - reach.z},
          {std::max(a.x, b.x) + reach.x, std::max(a.y, b.y) + reach.y, std::max(a.z, b.z) + reach.z}};
}

}  // namespace

ColumnSpan spanWhereNotNegative(double q2, double q1, double q0, int left, int right) {
  // Only a parabola that opens downwards is non-negative between its roots, which makes one span.
  // Written as a negation so that a NaN also keeps all columns.
  if (!(q2 < 0)) return {left, right};
  const double discriminant = q1 * q1 - 4 * q2 * q0;
  // No real root: the parabola stays below zero, and the default span (0 to -1) is empty.
  if (discriminant < 0) return {};
  const double root = std::sqrt(discriminant);
  const double low = (-q1 + root) / (2 * q2);  // q2 < 0: this is the smaller root
  const double high = (-q1 - root) / (2 * q2);
  if (high < left - 1 || low > right + 1) return {};
  // For q2 = -1, q1 = 10, q0 = -16 the roots are 2 and 8, so columns 1 to 9 remain, cut to
  // left..right.
  return {std::max(left, static_cast<int>(std::floor(low)) - 1), std::min(right, static_cast<int>(std::ceil(high)) + 1)};
}

Bounds boundsOf(const Sphere& sphere) {
  const Vec3 r{sphere.radius, sphere.radius, sphere.radius};
  return {sphere.center - r, sphere.center + r};
}

// `facing` is used as given, so it must already have unit length.
Cylinder uprightCylinder(FloorPoint center, FloorPoint facing, float across, float along, float bottom, float top) {
  return {{center.x, bottom, center.z}, {0, 1, 0}, {facing.x, 0, facing.z}, across, along, top - bottom};
}

// Both ends are ellipses; along each world axis one reaches as far as its two
// semi-axes together do.
Bounds boundsOf(const Cylinder& cylinder) {
  const Vec3 right = cross(cylinder.axis, cylinder.facing);
  auto reach = [&](float r, float f) { return std::hypot(cylinder.across * r, cylinder.along * f); };
  const Vec3 extent{reach(right.x, cylinder.facing.x), reach(right.y, cylinder.facing.y),
                    reach(right.z, cylinder.facing.z)};
  return around(cylinder.base, cylinder.base + cylinder.length * cylinder.axis, extent);
}

Bounds boundsOf(const Capsule& capsule) {
  return around(capsule.from, capsule.to, {capsule.radius, capsule.radius, capsule.radius});
}

Bounds boundsOf(const Cuboid& cuboid) {
  Vec3 extent;
  for (int k = 0; k < 3; ++k) {
    // The farthest corner along a world axis adds up the absolute parts of all three half sizes:
    // half sizes of 1 turned by 45 degrees about y reach 0.71 + 0.71 = 1.41 along x.
    extent = extent + cuboid.half[k] * Vec3{std::fabs(cuboid.axes[k].x), std::fabs(cuboid.axes[k].y),
                                            std::fabs(cuboid.axes[k].z)};
  }
  return around(cuboid.center, cuboid.center, extent);
}

// outside_ is computed from fromCenter_, which therefore has to stay declared before it in the
// class.
SphereHit::SphereHit(const Sphere& sphere, Vec3 origin)
    : fromCenter_(origin - sphere.center),
      outside_(dot(fromCenter_, fromCenter_) - sphere.radius * sphere.radius) {}

// Divided rather than multiplied by the reciprocal, so that an upright cylinder
// (a pillar of the room) meets rays exactly where it always has.
CylinderHit::CylinderHit(const Cylinder& cylinder, Vec3 origin)
    : scaledAcross_(dividedBy(cross(cylinder.axis, cylinder.facing), cylinder.across)),
      scaledAlong_(dividedBy(cylinder.facing, cylinder.along)),
      axis_(cylinder.axis),
      length_(cylinder.length) {
  const Vec3 relative = origin - cylinder.base;
  originAcross_ = dot(relative, scaledAcross_);
  originAlong_ = dot(relative, scaledAlong_);
  originAxial_ = dot(relative, axis_);
  // In units of the semi-axes the cross-section is the unit circle, hence the 1: an origin 1.5 m
  // off across a semi-axis of 0.3 m lies at 5, which gives 24.
  outside_ = originAcross_ * originAcross_ + originAlong_ * originAlong_ - 1;
  // With the origin level with the side, neither end faces it; the NaN then makes the comparisons
  // for a cap hit false without a branch.
  capAxial_ = originAxial_ > length_ ? length_ : originAxial_ < 0 ? 0 : std::numeric_limits<float>::quiet_NaN();
}

CapsuleHit::CapsuleHit(const Capsule& capsule, Vec3 origin)
    : fromOrigin_(origin - capsule.from) {
  const Vec3 segment = capsule.to - capsule.from;
  length_ = std::sqrt(dot(segment, segment));
  // Equal end points would divide by zero here.
  axis_ = (1 / length_) * segment;
  originAxial_ = dot(fromOrigin_, axis_);
  const float r2 = capsule.radius * capsule.radius;
  const float fromDistance2 = dot(fromOrigin_, fromOrigin_);
  // Pythagoras: the squared distance to `from` less the squared part along the axis is the squared
  // distance to the axis line.
  outside_ = fromDistance2 - originAxial_ * originAxial_ - r2;
  outsideFrom_ = fromDistance2 - r2;
  const Vec3 toOrigin = origin - capsule.to;
  outsideTo_ = dot(toOrigin, toOrigin) - r2;
}

CuboidHit::CuboidHit(const Cuboid& cuboid, Vec3 origin) {
  for (int k = 0; k < 3; ++k) {
    axes_[k] = cuboid.axes[k];
    const float at = dot(origin - cuboid.center, cuboid.axes[k]);
    // Signed distances from the origin to the two faces along this axis: with the origin at -5 and
    // a half size of 1 they are 4 and 6.
    low_[k] = -cuboid.half[k] - at;
    high_[k] = cuboid.half[k] - at;
  }
}

// Along the grid the quadric's a t^2 + 2 b t + c has a = |A d|^2 and b = o . A d
// with A d = S + column K, S = S0 + row V; its discriminant b^2 - a c is
// q2 column^2 + q1 column + q0.
RowSpans::RowSpans(Vec3 origin, Vec3 firstRow, Vec3 rowStep, Vec3 columnStep, double outside) : everywhere_(false) {
  // Multiplies in double, because the coefficients below are differences of products that can
  // nearly cancel.
  auto dotd = [](Vec3 a, Vec3 b) { return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z; };
  const double oS0 = dotd(origin, firstRow), oV = dotd(origin, rowStep), oK = dotd(origin, columnStep);
  const double c = outside;
  // An origin inside the shape has c <= 0, so q2 is not negative and at() returns all columns.
  q2_ = oK * oK - c * dotd(columnStep, columnStep);
  q1_[0] = 2 * (oK * oS0 - c * dotd(firstRow, columnStep));
  q1_[1] = 2 * (oK * oV - c * dotd(rowStep, columnStep));
  q0_[0] = oS0 * oS0 - c * dotd(firstRow, firstRow);
  q0_[1] = 2 * (oS0 * oV - c * dotd(firstRow, rowStep));
  q0_[2] = oV * oV - c * dotd(rowStep, rowStep);
}

ColumnSpan RowSpans::at(int row, int left, int right) const {
  if (everywhere_) return {left, right};
  const double r = row;
  return spanWhereNotNegative(q2_, q1_[0] + q1_[1] * r, q0_[0] + (q0_[1] + q0_[2] * r) * r, left, right);
}

RowSpans SphereHit::rows(const RayGrid& grid) const {
  return {fromCenter_, grid.firstRow, grid.rowStep, grid.columnStep, outside_};
}

RowSpans CylinderHit::rows(const RayGrid& grid) const {
  // Drops the part along the axis. The flat ends need no columns of their own, as a cap hit counts
  // only where the ray also meets the infinite side.
  auto scaled = [this](Vec3 v) { return Vec3{dot(v, scaledAcross_), dot(v, scaledAlong_), 0}; };
  return {{originAcross_, originAlong_, 0}, scaled(grid.firstRow), scaled(grid.rowStep), scaled(grid.columnStep),
          outside_};
}

// The infinite cylinder round the segment: the rays' parts across the axis.
RowSpans CapsuleHit::rows(const RayGrid& grid) const {
  auto across = [this](Vec3 v) { return v - dot(v, axis_) * axis_; };
  return {across(fromOrigin_), across(grid.firstRow), across(grid.rowStep), across(grid.columnStep), outside_};
}

float hitFloor(Vec3 origin, Vec3 direction) {
  // The floor is y = 0, met only from above by a falling ray: from y = 3 with direction.y = -0.5
  // the hit is at 6.
  if (direction.y >= 0 || origin.y <= 0) return kMiss;
  return -origin.y / direction.y;
}

float hitUprightRectangle(FloorPoint from, FloorPoint to, float bottom, float top, Vec3 origin, Vec3 direction) {
  const float ex = to.x - from.x;
  const float ez = to.z - from.z;
  // Solve origin + t d = from + s e (horizontally) for t and s.
  const float denominator = direction.x * ez - direction.z * ex;
  // The ray runs parallel to the rectangle in plan, or the two floor points coincide.
  if (denominator == 0) return kMiss;
  const float ox = from.x - origin.x;
  const float oz = from.z - origin.z;
  const float t = (ox * ez - oz * ex) / denominator;
  const float s = (ox * direction.z - oz * direction.x) / denominator;
  // s is the fraction of the way from `from` to `to`, so both upright edges count as hits.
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
  // The box stands on the floor, so its centre is at half its height.
  const float o[3] = {dx * axisX.x + dz * axisX.z, origin.y - box.height / 2, dx * axisZ.x + dz * axisZ.z};
  const float d[3] = {direction.x * axisX.x + direction.z * axisX.z, direction.y,
                      direction.x * axisZ.x + direction.z * axisZ.z};
  const float half[3] = {box.width / 2, box.height / 2, box.depth / 2};
  // Starting at 0 rejects boxes behind the origin, where `leave` turns negative, and an origin
  // inside, where `enter` stays 0.
  float enter = 0, leave = kMiss;
  for (int i = 0; i < 3; ++i) {
    if (d[i] == 0) {
      // A ray parallel to this pair of faces either never gets between them or is not limited by
      // them; dividing by zero could give NaN.
      if (std::fabs(o[i]) > half[i]) return kMiss;
      continue;
    }
    float t0 = (-half[i] - o[i]) / d[i];
    float t1 = (half[i] - o[i]) / d[i];
    // A negative direction component meets the high face first.
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
  }
  return enter > 0 && enter <= leave ? enter : kMiss;
}

}  // namespace crowdscope::simcam
