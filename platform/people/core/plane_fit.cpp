#include "plane_fit.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>

namespace crowdscope::people {
namespace {

Eigen::Matrix3d symmetric(const double (&v)[6]) {
  Eigen::Matrix3d matrix;
  matrix << v[0], v[1], v[2], v[1], v[3], v[4], v[2], v[4], v[5];
  return matrix;
}

}  // namespace

void PlaneMoments::add(Vec3 p, double w, double variance) {
  weight += w;
  sum[0] += w * p.x;
  sum[1] += w * p.y;
  sum[2] += w * p.z;
  products[0] += w * p.x * p.x;
  products[1] += w * p.x * p.y;
  products[2] += w * p.x * p.z;
  products[3] += w * p.y * p.y;
  products[4] += w * p.y * p.z;
  products[5] += w * p.z * p.z;
  // The error of a reading lies along its ray.
  const double scale = w * variance / double(dot(p, p));
  noise[0] += scale * p.x * p.x;
  noise[1] += scale * p.x * p.y;
  noise[2] += scale * p.x * p.z;
  noise[3] += scale * p.y * p.y;
  noise[4] += scale * p.y * p.z;
  noise[5] += scale * p.z * p.z;
}

void PlaneMoments::scale(double factor) {
  weight *= factor;
  for (double& s : sum) s *= factor;
  for (double& p : products) p *= factor;
  for (double& n : noise) n *= factor;
}

void PlaneMoments::addScaled(const PlaneMoments& other, double factor) {
  weight += factor * other.weight;
  for (int i = 0; i < 3; ++i) sum[i] += factor * other.sum[i];
  for (int i = 0; i < 6; ++i) products[i] += factor * other.products[i];
  for (int i = 0; i < 6; ++i) noise[i] += factor * other.noise[i];
}

// The normal is the direction across which the points scatter least for the
// error that lies across it. The plane of the points' least scatter alone
// leans toward the rays, along which their error lies: by about 0.4 degrees
// for a floor seen as a strip 3 m away.
bool fitPlane(const PlaneMoments& m, PlaneFit& fit) {
  if (m.weight <= 0) return false;
  const Eigen::Vector3d mean(m.sum[0] / m.weight, m.sum[1] / m.weight, m.sum[2] / m.weight);
  const Eigen::Matrix3d covariance = symmetric(m.products) / m.weight - mean * mean.transpose();
  const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> scatter(covariance);
  const Eigen::GeneralizedSelfAdjointEigenSolver<Eigen::Matrix3d> solver(covariance,
                                                                         symmetric(m.noise) / m.weight);
  if (scatter.info() != Eigen::Success || solver.info() != Eigen::Success) return false;
  const Eigen::Vector3d normal = solver.eigenvectors().col(0).normalized();  // smallest first
  if (!normal.allFinite()) return false;
  fit.thickness = static_cast<float>(std::sqrt(std::max(0.0, normal.dot(covariance * normal))));
  fit.spread = static_cast<float>(std::sqrt(std::max(0.0, scatter.eigenvalues()(1))));
  Plane& plane = fit.plane;
  plane.normal = {float(normal.x()), float(normal.y()), float(normal.z())};
  // The foot of the camera's perpendicular: a point that stays put while people
  // walk over the floor and hide parts of it.
  plane.point = float(normal.dot(mean)) * plane.normal;
  faceCamera(plane);
  return true;
}

}  // namespace crowdscope::people
