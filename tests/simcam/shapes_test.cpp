// The solid shapes of bodies and what they carry: where a ray first meets each,
// against stepping along the ray, and the columns each row is drawn over.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "camera_rig.h"
#include "shapes.h"
#include "simcam/pinhole.h"

namespace crowdscope::simcam {
namespace {

struct Point {
  double x, y, z;
};
Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dotd(Point a, Point b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point point(Vec3 v) { return {v.x, v.y, v.z}; }

// Whether p lies inside the shape grown (margin > 0) or shrunk (< 0) by |margin|.
using Inside = std::function<bool(Point p, double margin)>;

Inside insideOf(const Sphere& s) {
  return [=](Point p, double m) {
    const Point d = p - point(s.center);
    return dotd(d, d) <= (s.radius + m) * (s.radius + m);
  };
}

Inside insideOf(const Capsule& c) {
  return [=](Point p, double m) {
    const Point a = point(c.from), ab = point(c.to) - a, ap = p - a;
    const double s = std::clamp(dotd(ap, ab) / dotd(ab, ab), 0.0, 1.0);
    const Point d{ap.x - s * ab.x, ap.y - s * ab.y, ap.z - s * ab.z};
    return dotd(d, d) <= (c.radius + m) * (c.radius + m);
  };
}

Inside insideOf(const Cylinder& c) {
  return [=](Point p, double m) {
    const Point d = p - point(c.base);
    const Point right = point(cross(c.axis, c.facing));
    const double axial = dotd(d, point(c.axis));
    const double across = dotd(d, right) / (c.across + m), along = dotd(d, point(c.facing)) / (c.along + m);
    return axial >= -m && axial <= c.length + m && across * across + along * along <= 1;
  };
}

Inside insideOf(const Cuboid& c) {
  return [=](Point p, double m) {
    const Point d = p - point(c.center);
    for (int k = 0; k < 3; ++k) {
      if (std::fabs(dotd(d, point(c.axes[k]))) > c.half[k] + m) return false;
    }
    return true;
  };
}

// The first meeting of the ray with the shape: on its surface, with nothing of
// it (shrunk by a millimetre) before; no meeting: nothing of it on the ray.
// Only the ray's stretch within the shape's bounds is stepped along.
template <class Hit>
void expectMeetsAsSteppingDoes(const Hit& hit, const Inside& inside, const Bounds& bounds, Vec3 origin,
                               Vec3 direction) {
  constexpr double kMargin = 1e-3, kStep = 5e-4;  // metres
  const float t = hit(direction);
  const double scale = std::sqrt(dotd(point(direction), point(direction)));
  double enter = 0, leave = t == kMiss ? 1e9 : t - kMargin / scale;
  const double o[3] = {origin.x, origin.y, origin.z}, d[3] = {direction.x, direction.y, direction.z};
  const double low[3] = {bounds.low.x, bounds.low.y, bounds.low.z}, high[3] = {bounds.high.x, bounds.high.y, bounds.high.z};
  for (int k = 0; k < 3; ++k) {
    const double t0 = (low[k] - o[k]) / d[k], t1 = (high[k] - o[k]) / d[k];
    enter = std::max(enter, std::min(t0, t1));
    leave = std::min(leave, std::max(t0, t1));
  }
  for (double s = enter; s < leave; s += kStep / scale) {
    const Point p{origin.x + s * direction.x, origin.y + s * direction.y, origin.z + s * direction.z};
    if (inside(p, -kMargin)) {
      FAIL() << "the ray is inside at " << s << " but meets the shape at " << t;
    }
  }
  if (t == kMiss) return;
  const Point on{origin.x + t * direction.x, origin.y + t * direction.y, origin.z + t * direction.z};
  EXPECT_TRUE(inside(on, kMargin)) << "meets it at " << t << ", off its surface";
}

Vec3 randomUnit(std::mt19937& random) {
  std::normal_distribution<float> normal;
  return normalized({normal(random), normal(random), normal(random)});
}

// Rays from `origin` at points all round the shape's bounds.
template <class Shape, class Hit>
void checkRays(const Shape& shape, Vec3 origin, std::mt19937& random) {
  const Hit hit(shape, origin);
  const Inside inside = insideOf(shape);
  const Bounds b = boundsOf(shape);
  std::uniform_real_distribution<float> u(-0.2f, 1.2f);
  int met = 0;
  for (int i = 0; i < 400; ++i) {
    const Vec3 target{b.low.x + u(random) * (b.high.x - b.low.x), b.low.y + u(random) * (b.high.y - b.low.y),
                      b.low.z + u(random) * (b.high.z - b.low.z)};
    // Rays as the camera makes them: not of unit length.
    const Vec3 direction = (0.5f + u(random)) * (target - origin);
    expectMeetsAsSteppingDoes(hit, inside, b, origin, direction);
    met += hit(direction) != kMiss;
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(met, 40);
}

TEST(Shapes, MeetRaysWhereSteppingAlongThemDoes) {
  std::mt19937 random(7);
  const Vec3 camera{0, 2.3f, 0};
  for (int n = 0; n < 12; ++n) {
    SCOPED_TRACE("shapes " + std::to_string(n));
    const Vec3 centre{-1.5f + 0.25f * n, 0.3f + 0.1f * n, 2.5f + 0.2f * n};
    const Vec3 axis = randomUnit(random);
    const Vec3 facing = normalized(cross(axis, randomUnit(random)));
    checkRays<Sphere, SphereHit>({centre, 0.1f + 0.02f * n}, camera, random);
    checkRays<Capsule, CapsuleHit>({centre, centre + (0.2f + 0.05f * n) * axis, 0.03f + 0.01f * n}, camera, random);
    checkRays<Cylinder, CylinderHit>({centre, axis, facing, 0.05f + 0.02f * n, 0.12f, 0.3f + 0.1f * n}, camera,
                                     random);
    checkRays<Cuboid, CuboidHit>({centre, {facing, axis, cross(axis, facing)}, {0.2f, 0.05f, 0.3f}}, camera, random);
  }
  // An arm pointing at the camera: its capsule's axis runs through the camera,
  // which lies beyond its end, inside the cylinder round it.
  const Vec3 hand{0.2f, 1.9f, 1.0f};
  const Vec3 towards = normalized(camera - hand);
  checkRays<Capsule, CapsuleHit>({hand - 0.3f * towards, hand, 0.04f}, camera, random);
  checkRays<Capsule, CapsuleHit>({hand, hand - 0.3f * towards, 0.04f}, camera, random);
  // The camera above an upright cylinder, and level with the middle of a tilted one.
  checkRays<Cylinder, CylinderHit>(uprightCylinder({0.3f, 3}, {0, 1}, 0.2f, 0.1f, 0, 1.5f), camera, random);
  checkRays<Cylinder, CylinderHit>({{-1, 1.9f, 2}, normalized({1, 0.3f, 0}), {0, 0, 1}, 0.1f, 0.1f, 2}, camera, random);
}

// Every pixel a shape covers lies within the columns its RowSpans give for the
// row: the renderer draws nothing outside them.
TEST(Shapes, RowSpansHoldEveryPixelTheShapeCovers) {
  std::mt19937 random(11);
  for (const CameraPose pose : {CameraPose{2.3f, 20, 0}, CameraPose{3.5f, 55, 0}, CameraPose{0.9f, 8, 10}}) {
    const CameraRig rig(pose);
    const RayGrid grid{rig.rowStart(0), rig.rowStep(), rig.columnStep()};
    const Vec3 origin = rig.position();
    int seen = 0;
    for (int n = 0; n < 6; ++n) {
      const Vec3 centre{-1.0f + 0.4f * n, 0.4f + 0.2f * n, 2.5f + 0.3f * n};
      const Vec3 axis = randomUnit(random);
      const Vec3 facing = normalized(cross(axis, randomUnit(random)));
      const SphereHit sphere(Sphere{centre, 0.15f}, origin);
      const CapsuleHit capsule(Capsule{centre, centre + 0.5f * axis, 0.05f}, origin);
      const CylinderHit cylinder(Cylinder{centre, axis, facing, 0.15f, 0.08f, 0.6f}, origin);
      const std::vector<std::pair<std::function<float(Vec3)>, RowSpans>> shapes = {
          {[&](Vec3 d) { return sphere(d); }, sphere.rows(grid)},
          {[&](Vec3 d) { return capsule(d); }, capsule.rows(grid)},
          {[&](Vec3 d) { return cylinder(d); }, cylinder.rows(grid)}};
      for (std::size_t k = 0; k < shapes.size(); ++k) {
        int covered = 0;
        for (int row = 0; row < kHeight; ++row) {
          const ColumnSpan span = shapes[k].second.at(row, 0, kWidth - 1);
          for (int column = 0; column < kWidth; ++column) {
            if (shapes[k].first(rig.ray(column, row)) == kMiss) continue;
            ++covered;
            ASSERT_TRUE(column >= span.first && column <= span.last)
                << "shape " << k << " at " << n << ": row " << row << " column " << column << " outside "
                << span.first << ".." << span.last;
          }
        }
        seen += covered > 0;
      }
    }
    EXPECT_GT(seen, 9) << "too few of the shapes in view";
  }
}

}  // namespace
}  // namespace crowdscope::simcam
