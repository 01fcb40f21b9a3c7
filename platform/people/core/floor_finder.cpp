#include "floor_finder.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>

namespace crowdscope::people {
namespace {

// Orients a plane's normal toward the camera, which sits at the origin.
void faceCamera(Plane& plane) {
  if (dot(plane.normal, plane.point) > 0.0f) plane.normal = -1.0f * plane.normal;
}

bool planeThrough(Vec3 a, Vec3 b, Vec3 c, Plane& plane) {
  const Vec3 u = b - a;
  const Vec3 v = c - a;
  const Vec3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
  const float norm = length(n);
  if (norm < 1e-3f) return false;
  plane.normal = (1.0f / norm) * n;
  plane.point = a;
  faceCamera(plane);
  return true;
}

// Height of the camera above the plane (positive when the normal faces it).
float cameraHeight(const Plane& plane) { return -dot(plane.normal, plane.point); }

}  // namespace

void FloorFinder::Moments::add(Vec3 p, double w) {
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
}

void FloorFinder::Moments::scale(double factor) {
  weight *= factor;
  for (double& s : sum) s *= factor;
  for (double& p : products) p *= factor;
}

void FloorFinder::Moments::addScaled(const Moments& other, double factor) {
  weight += factor * other.weight;
  for (int i = 0; i < 3; ++i) sum[i] += factor * other.sum[i];
  for (int i = 0; i < 6; ++i) products[i] += factor * other.products[i];
}

FloorFinder::FloorFinder(const Projection& projection, FloorSettings settings)
    : projection_(projection),
      settings_(settings),
      gridSampleCount_(((projection.width() + settings.sampleStride - 1) / settings.sampleStride) *
                       ((projection.height() + settings.sampleStride - 1) / settings.sampleStride)),
      random_(20261220u) {
  samples_.reserve(gridSampleCount_);
  residuals_.reserve(gridSampleCount_);
}

bool FloorFinder::update(const uint16_t* depth) {
  collectSamples(depth);
  if (found_) {
    if (follow()) {
      framesWithoutSupport_ = 0;
      return true;
    }
    if (++framesWithoutSupport_ < settings_.framesToLose) return true;
    found_ = false;
  }
  Plane plane;
  if (!search(plane)) return false;
  floor_ = plane;
  found_ = true;
  framesWithoutSupport_ = 0;
  history_ = momentsNear(floor_, bandScale_);
  return true;
}

void FloorFinder::collectSamples(const uint16_t* depth) {
  samples_.clear();
  const int stride = settings_.sampleStride;
  const int width = projection_.width();
  for (int row = stride / 2; row < projection_.height(); row += stride) {
    const uint16_t* line = depth + static_cast<size_t>(row) * width;
    for (int column = stride / 2; column < width; column += stride) {
      if (line[column] != 0) samples_.push_back(projection_.realWorld(column, row, line[column]));
    }
  }
}

bool FloorFinder::isPlausibleFloor(const Plane& plane) const {
  const float height = cameraHeight(plane);
  return plane.normal.y >= settings_.minUpComponent && height >= settings_.minCameraHeight &&
         height <= settings_.maxCameraHeight;
}

int FloorFinder::minSupport() const {
  return static_cast<int>(settings_.minSupport * gridSampleCount_);
}

// The samples on the plane, unless too many lie beneath it: nothing shows
// through a floor, while a plane that only cuts through a wall or a person has
// as much of them below it as above.
int FloorFinder::supportOf(const Plane& plane) const {
  int support = 0;
  int beneath = 0;
  for (const Vec3& p : samples_) {
    const float band = settings_.inlierBand.at(p.z);
    const float distance = plane.signedDistance(p);
    if (std::fabs(distance) <= band) {
      ++support;
    } else if (distance < -2.0f * band) {
      ++beneath;
    }
  }
  return beneath > settings_.maxBeneath * support ? 0 : support;
}

// Near samples are more precise than far ones: each sample counts with the
// inverse square of its band, relative to the band at 1 m.
double FloorFinder::precision(float depth) const {
  const double relative = settings_.inlierBand.at(1000.0f) / settings_.inlierBand.at(depth);
  return relative * relative;
}

// How well a hypothesis fits a subset of the samples: precise samples close to
// it count most.
double FloorFinder::scoreOf(const Plane& plane, int stride) const {
  double score = 0;
  for (size_t i = 0; i < samples_.size(); i += stride) {
    const Vec3 p = samples_[i];
    const float band = settings_.inlierBand.at(p.z);
    const float distance = std::fabs(plane.signedDistance(p));
    if (distance <= band) score += precision(p.z) * (1.0 - distance / band);
  }
  return score;
}

// The sums for a weighted least-squares fit over the samples within bandScale
// times their band. Within it, the biweight fades samples out toward the edge,
// where the foot of a wall or a person's shoes would otherwise tilt the fit.
FloorFinder::Moments FloorFinder::momentsNear(const Plane& plane, float bandScale) const {
  Moments moments;
  for (const Vec3& p : samples_) {
    const float band = bandScale * settings_.inlierBand.at(p.z);
    const float distance = std::fabs(plane.signedDistance(p));
    if (distance > band) continue;
    const double fade = 1.0 - double(distance / band) * (distance / band);
    moments.add(p, precision(p.z) * fade * fade);
  }
  return moments;
}

// The band as wide as the sensor's noise needs: the biweight's usual 4.685
// robust standard deviations of the samples near the plane, as a fraction of
// the configured band.
float FloorFinder::bandScaleFor(const Plane& plane) {
  residuals_.clear();
  for (const Vec3& p : samples_) {
    const float relative = std::fabs(plane.signedDistance(p)) / settings_.inlierBand.at(p.z);
    if (relative <= 1.0f) residuals_.push_back(relative);
  }
  if (residuals_.empty()) return 1.0f;
  auto middle = residuals_.begin() + residuals_.size() / 2;
  std::nth_element(residuals_.begin(), middle, residuals_.end());
  return std::clamp(4.685f * 1.4826f * *middle, 0.2f, 1.0f);
}

// The fit also gives the plane's spread: the standard deviation of its samples
// along the plane's narrower direction. A floor extends both ways; the foot of a
// wall, all that lies near the plane once the floor is hidden, is only a strip.
bool FloorFinder::fitPlane(const Moments& m, Plane& plane, float& spread) const {
  if (m.weight <= 0) return false;
  const Eigen::Vector3d mean(m.sum[0] / m.weight, m.sum[1] / m.weight, m.sum[2] / m.weight);
  Eigen::Matrix3d covariance;
  covariance << m.products[0], m.products[1], m.products[2],  //
      m.products[1], m.products[3], m.products[4],             //
      m.products[2], m.products[4], m.products[5];
  covariance = covariance / m.weight - mean * mean.transpose();
  const Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> solver(covariance);
  if (solver.info() != Eigen::Success) return false;
  const Eigen::Vector3d normal = solver.eigenvectors().col(0);  // smallest eigenvalue first
  spread = static_cast<float>(std::sqrt(std::max(0.0, solver.eigenvalues()(1))));
  plane.normal = {float(normal.x()), float(normal.y()), float(normal.z())};
  // The foot of the camera's perpendicular: a point that stays put while people
  // walk over the floor and hide parts of it.
  plane.point = float(normal.dot(mean)) * plane.normal;
  faceCamera(plane);
  return true;
}

bool FloorFinder::search(Plane& plane) {
  if (static_cast<int>(samples_.size()) < std::max(3, minSupport())) return false;
  // Hypotheses are scored on a quarter of the samples; the winner is refit on all.
  const int scoringStride = 4;
  std::uniform_int_distribution<size_t> pick(0, samples_.size() - 1);
  Plane best;
  double bestScore = 0;
  for (int i = 0; i < settings_.searchIterations; ++i) {
    Plane candidate;
    if (!planeThrough(samples_[pick(random_)], samples_[pick(random_)], samples_[pick(random_)],
                      candidate) ||
        !isPlausibleFloor(candidate)) {
      continue;
    }
    const double score = scoreOf(candidate, scoringStride);
    if (prefer(candidate, score, best, bestScore)) {
      best = candidate;
      bestScore = score;
    }
  }
  if (bestScore == 0) return false;
  // Rounds of weighted least squares, each over the samples near the last fit;
  // the later ones in a band narrowed to the noise that the earlier ones show.
  float bandScale = 1.0f;
  float spread = 0.0f;
  for (int round = 0; round < 4; ++round) {
    if (round == 2) bandScale = bandScaleFor(best);
    if (!fitPlane(momentsNear(best, bandScale), best, spread)) return false;
  }
  if (!isPlausibleFloor(best) || supportOf(best) < minSupport() || spread < settings_.minSpread) {
    return false;
  }
  plane = best;
  bandScale_ = bandScale;
  return true;
}

// A lower plane parallel to the best one so far is the floor under a table top
// or a bed: it wins with less support. A higher one needs much more.
bool FloorFinder::prefer(const Plane& candidate, double candidateScore, const Plane& best,
                         double bestScore) const {
  if (bestScore == 0) return candidateScore > 0;
  const float parallelCosine = 0.9994f;  // within 2 degrees
  const float separation = 150.0f;
  if (dot(candidate.normal, best.normal) >= parallelCosine) {
    const float lower = cameraHeight(candidate) - cameraHeight(best);
    if (lower > separation) return candidateScore * 5 >= bestScore * 2;
    if (lower < -separation) return candidateScore * 2 > bestScore * 5;
  }
  return candidateScore > bestScore;
}

bool FloorFinder::follow() {
  if (supportOf(floor_) < minSupport()) return false;
  bandScale_ = 0.8f * bandScale_ + 0.2f * bandScaleFor(floor_);
  const Moments current = momentsNear(floor_, bandScale_);
  Plane refined;
  float spread = 0.0f;
  if (!fitPlane(current, refined, spread) || spread < settings_.minSpread) return false;
  history_.scale(settings_.momentDecay);
  history_.addScaled(current, 1.0 - settings_.momentDecay);
  if (!fitPlane(history_, refined, spread) || !isPlausibleFloor(refined)) return false;
  floor_ = refined;
  return true;
}

}  // namespace crowdscope::people
