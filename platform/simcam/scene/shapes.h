// Solid shapes and where a ray from the camera first meets them. Rays start at the
// camera; a hit is the ray parameter, which is the depth in metres (see CameraRig).
// Every function returns kMiss when the ray misses or the camera is inside.
#pragma once

#include <limits>

#include "simcam/geometry.h"
#include "simcam/scene.h"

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

// A shape prepared for many rays from one origin.
class SphereHit {
 public:
  SphereHit(const Sphere& sphere, Vec3 origin);
  float operator()(Vec3 direction) const;

 private:
  Vec3 fromCenter_;
  float outside_;  // |origin - center|^2 - r^2
};

class UprightCylinderHit {
 public:
  UprightCylinderHit(const UprightCylinder& cylinder, Vec3 origin);
  float operator()(Vec3 direction) const;

 private:
  // The cross-section in units of its semi-axes, where it is the unit circle.
  FloorPoint scaledAcross_, scaledAlong_;  // per metre of direction
  float originAcross_, originAlong_, originY_;
  float outside_;
  float bottom_, top_;
};

// Static room parts, hit once per pixel when the room is rendered.
float hitFloor(Vec3 origin, Vec3 direction);
float hitWall(const Wall& wall, Vec3 origin, Vec3 direction);
float hitBox(const Box& box, Vec3 origin, Vec3 direction);

}  // namespace crowdscope::simcam
