// Finds the floor in depth frames and follows it from frame to frame.
//
// While no floor is known, each frame searches for it with a sampling consensus
// over a regular subsample of the frame, preferring the large plane below the
// camera to walls (by the direction of its normal) and to table tops (by its
// height). Half the hypotheses are drawn from samples close together in the
// picture, so that a floor seen only in a strip is found as surely as one that
// fills the view. Once found, the plane is followed: each frame refines it by
// least squares over the samples near it, with the moments of recent frames
// decayed into the fit so that it stays steady. When too few samples lie on it,
// the floor is lost and the search starts again.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "depth_tolerance.h"
#include "floor_samples.h"
#include "plane_fit.h"
#include "projection.h"
#include "vec3.h"

namespace crowdscope::people {

struct FloorSettings {
  int sampleStride = 6;                        // pixels between samples both ways, 640 across
  DepthTolerance inlierBand{20.0f, 3.0f};      // distance from the plane of an inlier
  float minUpComponent = 0.06f;                // normal's Y in camera axes: tilts up to 86 degrees
  float maxSideComponent = 0.5f;               // normal's X: side walls, rolls up to 30 degrees
  float minCameraHeight = 300.0f;              // millimetres above the floor
  float maxCameraHeight = 5000.0f;
  float minSupport = 0.03f;                    // fraction of all samples on the floor
  float minStripSupport = 0.005f;              // the same where no larger floor shows (see update())
  float minSpread = 50.0f;                     // millimetres across the floor's narrower way
  float minFlatness = 4.0f;                    // that spread per millimetre of the plane's thickness
  float maxBeneath = 0.2f;                     // samples beneath the floor, per sample on it
  int searchIterations = 200;
  int framesToLose = 1;                        // frames with too little support
  double momentDecay = 0.8;                    // weight of the previous frames' fit
  double maxMomentDecay = 0.95;                // the same for a floor seen far away or as a strip
};

class FloorFinder {
 public:
  explicit FloorFinder(const Projection& projection, FloorSettings settings = {});

  // Looks at one frame; returns whether the floor is known after it.
  bool update(const uint16_t* depth);

  bool found() const { return found_; }
  // Whether the floor found is known well enough to tell others where it is:
  // the camera's height above it to 2 cm (three standard deviations). A floor
  // seen far away or as a thin strip is known so only after some frames.
  bool isPrecise() const;
  const Plane& floor() const { return floor_; }
  // Whether this frame shows the floor clearly elsewhere than it was: the
  // camera was moved (bumped, turned, put elsewhere).
  bool cameraMoved() const { return cameraMoved_; }

 private:
  // A hypothesis of the search.
  struct Candidate {
    Plane plane;
    double score = 0;    // its samples, the precise and close ones counting most
    int inliers = 0;     // of the samples it is scored on
    bool large = false;  // has the support of a floor
  };

  static constexpr int kScoringStride = 4;  // hypotheses are scored on every fourth sample
  static constexpr float kHeightUnit = 15.0f;  // millimetres of camera height, in difference()

  bool isPlausibleFloor(const Plane& plane) const;
  bool isFlat(const PlaneFit& fit) const;
  bool isUsable() const;
  int minSupport() const;
  int usualSupport() const;
  bool isCutByTheRange(const Plane& plane) const;
  Candidate score(const Plane& plane, int stride) const;
  // These work on the plane the samples were last measured against.
  // Over every stride-th sample, as if over all.
  int support(int stride = 1) const;
  double meanSquareResidual(int stride, int& counted) const;
  float bandScale(int stride = 1);
  static PlaneMoments moments(const FloorSamples& samples, float bandScale, int stride = 1);
  bool refit(PlaneFit& fit, float bandScale);
  bool search(const uint16_t* depth, Plane& plane);
  bool prefer(const Candidate& candidate, const Candidate& best) const;
  bool areDistinct(const Candidate& a, const Candidate& b) const;
  static double heightVariance(const PlaneMoments& frame, const PlaneFit& fit, int samples);
  double decayFor(double frameVariance) const;
  static bool clearlyMore(int support, int other, int stride);
  static bool significantlyMore(int support, int other, int stride);
  static float difference(const Plane& a, const Plane& b);
  bool follow();

  FloorSettings settings_;
  FloorSamples samples_;
  FloorSamples denseSamples_;  // every third pixel of the samples' grid both ways
  std::vector<float> residuals_;  // scratch for the noise estimate
  std::minstd_rand random_;
  PlaneMoments history_;
  float bandScale_ = 1.0f;
  double heightVariance_ = 0;     // of the camera's height above the floor followed, mm²
  double frameVariance_ = 0;      // the same above the last frame's own fit
  double stripShare_ = 0;         // of the frames of a strip, in the floor followed (see isPrecise())
  double stripHeightError_ = 0;   // what they are taken to know its height to, mm
  float usualDifference_ = 1.0f;  // of a frame's own fit from the floor followed (see follow())
  Plane lastFrame_;               // the last frame's own fit
  bool lastFrameAway_ = false;    // clearly away from the floor followed
  bool found_ = false;
  bool everFound_ = false;
  bool stripFloor_ = false;       // the floor shows less than the usual support (see isPrecise())
  float supportShare_;            // of all samples, that the floor needs now
  bool cameraMoved_ = false;
  int framesWithoutSupport_ = 0;
  Plane floor_;
  Plane followed_;  // the frames' fit: the floor but on a first frame after a knock (see follow())
};

}  // namespace crowdscope::people
