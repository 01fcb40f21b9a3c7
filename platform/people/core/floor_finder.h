// Finds the floor in depth frames and follows it from frame to frame.
//
// While no floor is known, each frame searches for it with a sampling consensus
// over a regular subsample of the frame, preferring the large plane below the
// camera to walls (by the direction of its normal) and to table tops (by its
// height). Once found, the plane is followed: each frame refines it by least
// squares over the samples near it, with the moments of recent frames decayed
// into the fit so that it stays steady. When too few samples lie on it for a few
// frames, the floor is lost and the search starts again.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "depth_tolerance.h"
#include "projection.h"
#include "vec3.h"

namespace crowdscope::people {

struct FloorSettings {
  int sampleStride = 6;                        // pixels between samples, both ways
  DepthTolerance inlierBand{20.0f, 3.0f};      // distance from the plane of an inlier
  float minUpComponent = 0.2f;                 // normal's Y in camera axes: rejects walls
  float minCameraHeight = 300.0f;              // millimetres above the floor
  float maxCameraHeight = 5000.0f;
  float minSupport = 0.03f;                    // fraction of all samples on the floor
  float minSpread = 300.0f;                    // millimetres across the floor's narrower way
  float maxBeneath = 0.2f;                     // samples beneath the floor, per sample on it
  int searchIterations = 200;
  int framesToLose = 1;                        // frames with too little support
  double momentDecay = 0.8;                    // weight of the previous frames' fit
};

class FloorFinder {
 public:
  explicit FloorFinder(const Projection& projection, FloorSettings settings = {});

  // Looks at one frame; returns whether the floor is known after it.
  bool update(const uint16_t* depth);

  bool found() const { return found_; }
  const Plane& floor() const { return floor_; }

 private:
  // Sums over the samples near a plane, for a least-squares fit.
  struct Moments {
    double weight = 0;
    double sum[3] = {0, 0, 0};
    double products[6] = {0, 0, 0, 0, 0, 0};  // xx, xy, xz, yy, yz, zz

    void add(Vec3 p, double w);
    void scale(double factor);
    void addScaled(const Moments& other, double factor);
  };

  void collectSamples(const uint16_t* depth);
  bool isPlausibleFloor(const Plane& plane) const;
  int minSupport() const;
  int supportOf(const Plane& plane) const;
  double precision(float depth) const;
  double scoreOf(const Plane& plane, int stride) const;
  Moments momentsNear(const Plane& plane, float bandScale) const;
  float bandScaleFor(const Plane& plane);
  bool fitPlane(const Moments& moments, Plane& plane, float& spread) const;
  bool search(Plane& plane);
  bool prefer(const Plane& candidate, double candidateScore, const Plane& best,
              double bestScore) const;
  bool follow();

  const Projection& projection_;
  FloorSettings settings_;
  std::vector<Vec3> samples_;
  std::vector<float> residuals_;  // scratch for the noise estimate
  int gridSampleCount_;
  std::minstd_rand random_;
  Moments history_;
  float bandScale_ = 1.0f;
  bool found_ = false;
  int framesWithoutSupport_ = 0;
  Plane floor_;
};

}  // namespace crowdscope::people
