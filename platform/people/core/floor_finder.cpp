#include "floor_finder.h"

#include <algorithm>
#include <cmath>

namespace crowdscope::people {
namespace {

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

// The stride for a picture of this width: the grid of samples, and with it the
// search, stays the same at every resolution.
int strideFor(int width, int strideAt640) {
  return std::max(1, static_cast<int>(std::lround(strideAt640 * width / 640.0)));
}

}  // namespace

FloorFinder::FloorFinder(const Projection& projection, FloorSettings settings)
    : settings_(settings),
      samples_(projection, strideFor(projection.width(), settings.sampleStride), settings.inlierBand),
      denseSamples_(projection, std::max(1, strideFor(projection.width(), settings.sampleStride) / 3),
                    settings.inlierBand),
      random_(20261220u),
      supportShare_(settings.minSupport) {
  residuals_.reserve(samples_.gridSize());
}

bool FloorFinder::update(const uint16_t* depth) {
  samples_.collect(depth);
  cameraMoved_ = false;
  if (found_ && follow()) {
    framesWithoutSupport_ = 0;
    return true;
  }
  // Not where it was: a camera knocked far shows the floor elsewhere at once,
  // while someone close to it may hide it for a few frames. Where no floor of
  // the usual size shows, a smaller one serves once it is known well enough
  // (see isUsable()): a floor seen only as a strip at the end of the range, or
  // between the people of a crowd.
  const PlaneMoments before = history_;
  Plane plane;
  supportShare_ = settings_.minSupport;
  bool found = search(depth, plane);
  if (!found) {
    supportShare_ = settings_.minStripSupport;
    found = search(depth, plane) && isUsable();
  }
  if (!found) {
    if (found_ && ++framesWithoutSupport_ < settings_.framesToLose) return true;
    found_ = false;
    return false;
  }
  stripFloor_ = supportShare_ < settings_.minSupport;
  // Found again elsewhere than the last floor known: the camera was moved. (A
  // fresh search is less precise than following, hence the wider margin, and
  // wider still where its height is known to less than 10 mm.)
  const float margin = std::max(4.0f, float(9.0 * heightVariance_) / (kHeightUnit * kHeightUnit));
  cameraMoved_ = everFound_ && difference(plane, followed_) > margin;
  // Found again where it was, after too little of it showed for a while: the
  // frames before still tell where it lies, and one frame of a floor seen far
  // away or as a thin strip is too noisy to go by alone.
  PlaneFit merged;
  if (everFound_ && !cameraMoved_) {
    history_.addScaled(before, settings_.momentDecay);
    if (fitPlane(history_, merged) && isPlausibleFloor(merged.plane)) plane = merged.plane;
  }
  floor_ = plane;
  followed_ = plane;
  found_ = true;
  everFound_ = true;
  framesWithoutSupport_ = 0;
  return true;
}

// A floor that shows only as a small strip is known in its height long
// before its slope across the strip's narrow way: it is not told to others.
// The frames of a strip may all turn it a little across its narrow way (what
// people's feet hide of it), more than their scatter tells: they are taken to
// know its height no better than one of them. Once the floor shows as usual,
// it is told when what is left of their share in the fit, with that error, and
// the frames since (three standard deviations) put it within 2 cm.
bool FloorFinder::isPrecise() const {
  constexpr double kReportedHeightError = 20.0;  // millimetres
  const double error = stripShare_ * stripHeightError_ + 3.0 * std::sqrt(heightVariance_);
  return found_ && !stripFloor_ && error <= kReportedHeightError;
}

// A floor lies below the camera: its normal points up in the picture, while
// walls stand upright, so that a camera tilted down sees the normal of a wall
// before it level or pointing down, and a camera rolled a little sees the
// normals of walls beside it point sideways.
bool FloorFinder::isPlausibleFloor(const Plane& plane) const {
  const float height = cameraHeight(plane);
  return plane.normal.y >= settings_.minUpComponent &&
         std::fabs(plane.normal.x) <= settings_.maxSideComponent &&
         height >= settings_.minCameraHeight && height <= settings_.maxCameraHeight;
}

// A floor extends both ways, far more than the noise makes it thick; the foot of
// a wall, all that lies near the plane once the floor is hidden, is only a
// line, which the noise makes as thick as it is wide.
bool FloorFinder::isFlat(const PlaneFit& fit) const {
  return fit.spread >= settings_.minSpread && fit.spread >= settings_.minFlatness * fit.thickness;
}

int FloorFinder::minSupport() const {
  return static_cast<int>(supportShare_ * samples_.gridSize());
}

// Samples on the floor of the usual size.
int FloorFinder::usualSupport() const {
  return static_cast<int>(settings_.minSupport * samples_.gridSize());
}

// Whether a plane shows as little as it does because the sensor's range cuts
// it off: wherever it lies well within the range (short of the part where
// readings fade) it gives readings, but for a few holes, and most of its
// samples lie clear of what rises from it. Nothing shows through a floor (see
// score()), and a floor leaves no ray without a reading: a table or a box top
// taken for the floor would leave much of the picture empty where the floor
// it stands for should show. Once only the foot of a wall and people's shoes
// lie near a plane, most of what lies there is at a foot.
bool FloorFinder::isCutByTheRange(const Plane& plane) const {
  constexpr float kFullReadings = 0.75f;  // of the range: the last part may fade
  int on = 0;
  int atFoot = 0;
  for (size_t i = 0; i < samples_.size(); ++i) {
    if (!samples_.isOn(i)) continue;
    ++on;
    atFoot += samples_.isAtFoot(i);
  }
  const int missing = samples_.missingBefore(plane, kFullReadings * samples_.rangeEnd());
  return 2 * atFoot <= on && 2 * missing <= on;
}

// A floor found where no larger one shows (a strip at the end of the range, a
// camera looking mostly at walls) serves the analysis once the camera's height
// above it is known to half the height above the floor below which the
// analysis ignores what it sees (three standard deviations).
bool FloorFinder::isUsable() const {
  constexpr double kUsableHeightError = 40.0;  // millimetres
  return 9.0 * heightVariance_ <= kUsableHeightError * kUsableHeightError;
}

// How well a hypothesis fits every stride-th sample; no better than none if
// too many samples lie beneath it (see support()).
FloorFinder::Candidate FloorFinder::score(const Plane& plane, int stride) const {
  Candidate candidate{plane};
  int beneath = 0;
  for (size_t i = 0; i < samples_.size(); i += stride) {
    const float band = samples_.band(i);
    const float distance = plane.signedDistance(samples_.point(i));
    beneath += distance < -2.0f * band;
    if (std::fabs(distance) > band) continue;
    candidate.score += samples_.precision(i) * (1.0 - std::fabs(distance) / band);
    ++candidate.inliers;
  }
  if (beneath > settings_.maxBeneath * candidate.inliers) return Candidate{plane};
  candidate.large = candidate.inliers * stride >= minSupport();
  return candidate;
}

// The samples on the plane, but for those at the foot of what rises from it,
// unless too many lie beneath it: nothing shows through a floor, while a plane
// that only cuts through a wall or a person has as much of them below it as
// above.
int FloorFinder::support(int stride) const {
  int on = 0;
  int beneath = 0;
  for (size_t i = 0; i < samples_.size(); i += stride) {
    if (samples_.isOn(i)) {
      on += !samples_.isAtFoot(i);
    } else if (samples_.distance(i) < -2.0f * samples_.band(i)) {
      ++beneath;
    }
  }
  return beneath > settings_.maxBeneath * on ? 0 : on * stride;
}

// The mean square of the distances from the plane of the samples on it, each
// in units of its band, leaving out those that the fit leaves out (see
// moments()); counted: how many it is over.
double FloorFinder::meanSquareResidual(int stride, int& counted) const {
  double sum = 0;
  counted = 0;
  for (size_t i = 0; i < samples_.size(); i += stride) {
    if (!samples_.isOn(i) || samples_.isAtFoot(i) || samples_.isAtRangeEnd(i)) continue;
    const double relative = samples_.distance(i) / samples_.band(i);
    sum += relative * relative;
    ++counted;
  }
  return counted > 0 ? sum / counted : 0.0;
}

// The band as wide as the sensor's noise needs: the biweight's usual 4.685
// robust standard deviations of the samples near the plane, as a fraction of
// the configured band.
float FloorFinder::bandScale(int stride) {
  residuals_.clear();
  for (size_t i = 0; i < samples_.size(); i += stride) {
    const float relative = std::fabs(samples_.distance(i)) / samples_.band(i);
    if (relative <= 1.0f) residuals_.push_back(relative);
  }
  if (residuals_.empty()) return 1.0f;
  auto middle = residuals_.begin() + residuals_.size() / 2;
  std::nth_element(residuals_.begin(), middle, residuals_.end());
  return std::clamp(4.685f * 1.4826f * *middle, 0.2f, 1.0f);
}

// The sums for a weighted least-squares fit over the samples within bandScale
// times their band, the band standing for the reading's error. Within it, the
// biweight fades samples out toward the edge;
// samples at the foot of a wall or of a person lie within the band as well,
// but would tilt the fit, as would those at the end of the range: they are left
// out.
PlaneMoments FloorFinder::moments(const FloorSamples& samples, float bandScale, int stride) {
  PlaneMoments moments;
  for (size_t i = 0; i < samples.size(); i += stride) {
    const float band = bandScale * samples.band(i);
    const float distance = std::fabs(samples.distance(i));
    if (distance > band || samples.isAtFoot(i) || samples.isAtRangeEnd(i)) continue;
    const double fade = 1.0 - double(distance / band) * (distance / band);
    moments.add(samples.point(i), samples.precision(i) * fade * fade, band * band);
  }
  moments.scale(stride);
  return moments;
}

// One round of weighted least squares over the samples near the fit so far.
bool FloorFinder::refit(PlaneFit& fit, float bandScale) {
  samples_.measure(fit.plane);
  return fitPlane(moments(samples_, bandScale), fit);
}

bool FloorFinder::search(const uint16_t* depth, Plane& plane) {
  if (static_cast<int>(samples_.size()) < std::max(3, minSupport())) return false;
  // Hypotheses are first counted on one sample in 32, where most fall short of
  // a floor's support; the rest are scored on a quarter.
  const int countingStride = 32;
  // Half the hypotheses take samples close together in the picture: one on the
  // same rows of the grid across the picture, one a few rows away. So a floor
  // seen only as a strip is found as surely as one that fills the view.
  const int nearRows = 5;
  const int nearColumns = samples_.gridColumns() / 4;
  std::uniform_int_distribution<size_t> pick(0, samples_.size() - 1);
  std::uniform_int_distribution<int> rowStep(-nearRows, nearRows);
  std::uniform_int_distribution<int> columnStep(-nearColumns, nearColumns);
  std::uniform_int_distribution<int> smallStep(-2, 2);
  Candidate best;
  for (int i = 0; i < settings_.searchIterations; ++i) {
    const size_t first = pick(random_);
    const bool local = i % 2 == 1;
    const size_t second = local ? samples_.offset(first, smallStep(random_) / 2, columnStep(random_))
                                : pick(random_);
    const size_t third = local ? samples_.offset(first, rowStep(random_), smallStep(random_))
                               : pick(random_);
    Plane hypothesis;
    if (!planeThrough(samples_.point(first), samples_.point(second), samples_.point(third),
                      hypothesis) ||
        !isPlausibleFloor(hypothesis) ||
        score(hypothesis, countingStride).inliers * countingStride < minSupport() / 2) {
      continue;
    }
    const Candidate candidate = score(hypothesis, kScoringStride);
    if (prefer(candidate, best)) best = candidate;
  }
  if (best.score == 0) return false;
  // Rounds of weighted least squares until the plane settles: the first ones
  // in a band wide enough to hold the floor wherever the hypothesis leaves it,
  // the later ones in a band narrowed to the noise that the earlier ones show.
  PlaneFit fit{best.plane};
  float scale = 2.0f;
  for (int round = 0; round < 10; ++round) {
    if (round == 2) scale = bandScale();
    const Plane before = fit.plane;
    if (!refit(fit, scale)) return false;
    const float settledCosine = 0.9999999f;  // 0.03 degrees
    if (round >= 3 && dot(before.normal, fit.plane.normal) >= settledCosine &&
        std::fabs(cameraHeight(before) - cameraHeight(fit.plane)) < 1.0f) {
      break;
    }
  }
  samples_.measure(fit.plane);
  if (!isPlausibleFloor(fit.plane) || support() < minSupport() || !isFlat(fit)) return false;
  if (supportShare_ < settings_.minSupport && support() < usualSupport() && !isCutByTheRange(fit.plane)) return false;
  // The frames that follow refine the floor further; this first one is fitted
  // again on about nine times the samples, weighed as the samples would be, as a
  // floor seen far away or as a strip leaves few samples for its noise.
  denseSamples_.collect(depth);
  for (int round = 0; round < 2; ++round) {
    denseSamples_.measure(fit.plane);
    history_ = moments(denseSamples_, scale);
    if (!fitPlane(history_, fit)) return false;
  }
  const double samplesPerDenseSample = double(denseSamples_.stride()) * denseSamples_.stride() /
                                       (double(samples_.stride()) * samples_.stride());
  history_.scale(samplesPerDenseSample);
  int denseSupport = 0;
  for (size_t i = 0; i < denseSamples_.size(); ++i) denseSupport += denseSamples_.isOn(i);
  heightVariance_ = heightVariance(history_, fit, denseSupport);
  frameVariance_ = heightVariance_;
  stripShare_ = 0.0;
  plane = fit.plane;
  bandScale_ = scale;
  usualDifference_ = 1.0f;  // until the frames that follow show how much they differ
  lastFrameAway_ = false;
  return true;
}

// Of two large planes far from parallel (the floor and a wall that faces a
// camera tilted up), the floor is the one whose normal points more up in the
// picture. They must be two surfaces, not one and a plane that cuts across it. A lower plane parallel
// to the best one so far is the floor under a table top or a bed: it wins with
// less support; a higher one needs much more.
bool FloorFinder::prefer(const Candidate& candidate, const Candidate& best) const {
  if (best.score == 0) return candidate.score > 0;
  const float cosine = dot(candidate.plane.normal, best.plane.normal);
  const float uprightCosine = 0.866f;  // 30 degrees apart
  if (cosine < uprightCosine && candidate.large && best.large && areDistinct(candidate, best)) {
    return candidate.plane.normal.y > best.plane.normal.y;
  }
  const float parallelCosine = 0.9994f;  // within 2 degrees
  const float separation = 150.0f;
  if (cosine >= parallelCosine) {
    const float lower = cameraHeight(candidate.plane) - cameraHeight(best.plane);
    if (lower > separation) return candidate.score * 5 >= best.score * 2;
    if (lower < -separation) return candidate.score * 2 > best.score * 5;
  }
  return candidate.score > best.score;
}

// Whether two planes hold mostly different samples (counted on a quarter of
// those they are scored on): a plane that cuts across a surface holds a strip
// of it.
bool FloorFinder::areDistinct(const Candidate& a, const Candidate& b) const {
  const int stride = 4 * kScoringStride;
  int shared = 0;
  for (size_t i = 0; i < samples_.size(); i += stride) {
    const Vec3 p = samples_.point(i);
    const float band = samples_.band(i);
    shared += std::fabs(a.plane.signedDistance(p)) <= band && std::fabs(b.plane.signedDistance(p)) <= band;
  }
  return 2 * shared * 4 < std::min(a.inliers, b.inliers);
}

// The variance of the camera's height above one frame's fit over n samples
// that scatter by t across the plane and by s along its narrower way: the fit
// knows the height at their centre to t / sqrt(n), and its slope to
// t / (s sqrt(n)), which the distance L from there to the camera's foot
// multiplies.
double FloorFinder::heightVariance(const PlaneMoments& frame, const PlaneFit& fit, int samples) {
  const Vec3 sum{float(frame.sum[0]), float(frame.sum[1]), float(frame.sum[2])};
  const Vec3 centre = (1.0f / float(frame.weight)) * sum;
  const Vec3 along = centre - dot(fit.plane.normal, centre) * fit.plane.normal;
  const double spread = std::max(1.0f, fit.spread);
  return double(fit.thickness) * fit.thickness / std::max(1, samples) *
         (1.0 + dot(along, along) / (spread * spread));
}

// The weight of the frames before in the fit: the configured decay where one
// frame tells the floor well, more where it does not (a floor seen only far
// away, or as a thin strip), so that the camera's height above the fit over
// the frames is known to kHeightPrecision. A fit over frames decayed by d
// scatters by (1 - d) / (1 + d) of one frame's.
double FloorFinder::decayFor(double frameVariance) const {
  constexpr double kHeightPrecision = 5.0;  // millimetres, one standard deviation
  const double d = settings_.momentDecay;
  const double frames = std::max((1 + d) / (1 - d), frameVariance / (kHeightPrecision * kHeightPrecision));
  return std::min(settings_.maxMomentDecay, (frames - 1) / (frames + 1));
}

// Whether a plane holds clearly more samples than another: a fifth more, and
// significantly more: by more than three standard deviations of the counts'
// own scatter (of a floor seen far away or as a thin strip, which readings the
// band holds varies much from frame to frame). Supports over every stride-th
// sample, as if over all.
bool FloorFinder::clearlyMore(int support, int other, int stride) {
  return 5 * support > 6 * other && significantlyMore(support, other, stride);
}

bool FloorFinder::significantlyMore(int support, int other, int stride) {
  const double counted = double(support + other) / stride;
  return support - other > 3.0 * stride * std::sqrt(counted);
}

// How far apart two planes are, in units of 0.3 degrees and kHeightUnit of
// camera height, squared and summed.
float FloorFinder::difference(const Plane& a, const Plane& b) {
  const float angle = std::acos(std::min(1.0f, dot(a.normal, b.normal))) / 0.0052f;
  const float height = (cameraHeight(a) - cameraHeight(b)) / kHeightUnit;
  return angle * angle + height * height;
}

// On every other sample, the moments of the frames before making up for the
// rest; on all of them where the floor gives few (seen far away or as a thin
// strip, where each frame's fit is noisy). A frame whose own fit puts the
// floor clearly elsewhere (by more than 0.3 degrees or 15 mm and by three
// times as much as frames usually differ from the floor followed) is fitted
// again about its own plane, as the band about the floor followed cut its
// samples off. The camera was moved, and the floor is fitted afresh there
// without the frames before, when that plane holds clearly more samples than
// the floor followed (a knock of a degree or more), or when two frames in a row put it at the same place (a smaller
// one): a crowd hiding much of the floor moves a frame's fit, but takes few
// samples from the floor followed to give them to another plane.
bool FloorFinder::follow() {
  samples_.measure(followed_);
  const int coarse = 2;
  const int coarseSupport = support(coarse);
  const int stride = coarseSupport < 3 * usualSupport() ? 1 : coarse;
  const int supportFollowed = stride == coarse ? coarseSupport : support(stride);
  if (supportFollowed < minSupport()) return false;
  if (stripFloor_ && supportFollowed >= usualSupport()) {
    stripFloor_ = false;  // the floor shows as usual now
    supportShare_ = settings_.minSupport;
    stripShare_ = 1.0;
    stripHeightError_ = std::sqrt(frameVariance_);
  }
  if (stripFloor_ && !isUsable()) return false;
  bandScale_ = 0.8f * bandScale_ + 0.2f * bandScale(stride);
  PlaneMoments current = moments(samples_, bandScale_, stride);
  PlaneFit fit;
  if (!fitPlane(current, fit) || !isFlat(fit)) return false;
  const float threshold = std::max(1.0f, 9.0f * usualDifference_);
  const float away = difference(fit.plane, followed_);
  bool moved = false;
  bool ownFitsBetter = false;
  int supportOwn = 0;
  if (away > threshold) {
    int countedFollowed = 0;
    const double residualFollowed = meanSquareResidual(stride, countedFollowed);
    PlaneFit own = fit;
    PlaneMoments ownMoments = current;
    bool fitted = true;
    for (int round = 0; round < 4 && fitted; ++round) {
      samples_.measure(own.plane);
      ownMoments = moments(samples_, bandScale_, stride);
      fitted = fitPlane(ownMoments, own);
    }
    if (fitted && isFlat(own)) {
      supportOwn = support(stride);
      // One frame of a small floor tells no knock.
      moved = !stripFloor_ && (clearlyMore(supportOwn, supportFollowed, stride) ||
                               (lastFrameAway_ && difference(own.plane, lastFrame_) <= threshold));
      int countedOwn = 0;
      const double residualOwn = meanSquareResidual(stride, countedOwn);
      ownFitsBetter = residualFollowed > residualOwn * (1.0 + 3.0 * std::sqrt(2.0 / std::max(1, countedFollowed)));
      fit = own;
      if (moved) current = ownMoments;
    }
  }
  lastFrameAway_ = away > threshold;
  lastFrame_ = fit.plane;
  if (moved) {
    history_ = current;
    heightVariance_ = heightVariance(current, fit, supportOwn / stride);
    frameVariance_ = heightVariance_;
    stripShare_ = 0.0;
    cameraMoved_ = true;
  } else {
    const double frameVariance = heightVariance(current, fit, supportFollowed / stride);
    const double decay = decayFor(frameVariance);
    frameVariance_ = frameVariance;
    stripShare_ *= decay;
    heightVariance_ = decay * decay * heightVariance_ + (1 - decay) * (1 - decay) * frameVariance;
    history_.scale(decay);
    history_.addScaled(current, 1.0 - decay);
    if (!lastFrameAway_) usualDifference_ = 0.9f * usualDifference_ + 0.1f * away;
  }
  // A frame away from the floor followed whose own plane fits the samples on it
  // clearly better than the floor followed fits those on that is the first
  // frame after a knock too small to tell at once: by more than three
  // standard deviations of a mean of squares (sqrt(2 / n) of it), where a fit
  // that people's feet dragged off, or the noise, fit no better. This frame's
  // floor is its own, the one followed stays until the next frame agrees.
  // Only where a frame's fit is precise on its own (a good part of the view is
  // floor).
  const bool firstFrameMoved = lastFrameAway_ && !moved && ownFitsBetter && stride == coarse;
  const Plane own = fit.plane;
  if (!fitPlane(history_, fit) || !isPlausibleFloor(fit.plane)) return false;
  followed_ = fit.plane;
  floor_ = firstFrameMoved && isPlausibleFloor(own) ? own : followed_;
  return true;
}

}  // namespace crowdscope::people
