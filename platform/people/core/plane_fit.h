// A plane fitted to weighted points by least squares, for readings whose error
// lies along the camera's rays.
#pragma once

#include "vec3.h"

namespace crowdscope::people {

// The sums a fit needs; they can be decayed and added, to fit over several
// frames at once.
struct PlaneMoments {
  double weight = 0;
  double sum[3] = {0, 0, 0};
  double products[6] = {0, 0, 0, 0, 0, 0};  // xx, xy, xz, yy, yz, zz
  double noise[6] = {0, 0, 0, 0, 0, 0};     // the same of the readings' error, up to a factor

  // A point of weight w, whose error along its ray has this variance (up to a
  // factor common to all points).
  void add(Vec3 p, double w, double variance);
  void scale(double factor);
  void addScaled(const PlaneMoments& other, double factor);
};

struct PlaneFit {
  Plane plane;            // normal toward the camera; point: the foot of the camera's perpendicular
  float spread = 0;       // standard deviation of the points along the plane's narrower way
  float thickness = 0;    // and across it
};

// False when the sums hold no points or no plane.
bool fitPlane(const PlaneMoments& moments, PlaneFit& fit);

// Turns a plane's normal toward the camera, which sits at the origin.
inline void faceCamera(Plane& plane) {
  if (dot(plane.normal, plane.point) > 0.0f) plane.normal = -1.0f * plane.normal;
}

}  // namespace crowdscope::people
