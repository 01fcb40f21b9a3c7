// The samples of a depth frame that the floor finder works on: a regular grid
// of readings in real-world millimetres, with what each pass over them needs at
// hand (the inlier band and the weight of each, the sample above each in the
// picture), and their distances to the plane last measured.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "depth_tolerance.h"
#include "projection.h"
#include "vec3.h"

namespace crowdscope::people {

class FloorSamples {
 public:
  // A sample every stride pixels both ways; band is how far from a plane a
  // sample may lie and still be on it.
  FloorSamples(const Projection& projection, int stride, DepthTolerance band);

  // The samples of a frame: the grid's readings other than 0.
  void collect(const uint16_t* depth);

  size_t size() const { return points_.size(); }
  int stride() const { return stride_; }
  // Grid points, with a reading or not.
  int gridSize() const { return gridColumns_ * gridRows_; }
  int gridColumns() const { return gridColumns_; }
  int gridRows() const { return gridRows_; }

  Vec3 point(size_t sample) const { return points_[sample]; }
  float band(size_t sample) const { return bands_[sample]; }
  // How much a sample counts in a fit: near readings are more precise than far
  // ones, so each counts with the inverse square of its band, relative to the
  // band at 1 m.
  float precision(size_t sample) const { return precisions_[sample]; }

  // The sample rows and columns grid steps away, kept within the grid (itself
  // where that grid point has no reading).
  size_t offset(size_t sample, int rows, int columns) const;

  // Distances of every sample to a plane (positive on the side its normal
  // points to), for the passes that follow.
  void measure(const Plane& plane);
  float distance(size_t sample) const { return distances_[sample]; }
  bool isOn(size_t sample) const { return std::fabs(distances_[sample]) <= bands_[sample]; }
  // Whether the measured plane lies at the end of the sensor's range along the
  // sample's ray. There the sensor gives only the readings that its noise put
  // nearer: they lie in front of the plane, and would bend a fit. Which
  // samples are left out goes by the plane, not by their readings, so that
  // the noise of the readings that count stays even.
  bool isAtRangeEnd(size_t sample) const {
    const float towardCamera = offset_ - distances_[sample];  // -normal . point
    return towardCamera <= 0.0f || offset_ * points_[sample].z > rangeEnd_ * towardCamera;
  }
  // The depth from which readings may be missing for the range.
  float rangeEnd() const { return rangeEnd_; }
  // Grid points without a reading whose ray meets the plane nearer than
  // depth: where a floor there would have shown.
  int missingBefore(const Plane& plane, float depth) const;
  // Whether a sample on the measured plane lies at the foot of something that
  // rises from it (a wall, a person's shoes): the sample a few grid rows above
  // it in the picture stands clear of the plane.
  bool isAtFoot(size_t sample) const {
    const int32_t above = above_[sample];
    return above >= 0 && distances_[above] > bands_[above];
  }

 private:
  const Projection& projection_;
  int stride_;
  DepthTolerance band_;
  int gridColumns_;
  int gridRows_;
  std::vector<Vec3> points_;
  std::vector<float> bands_;
  std::vector<float> precisions_;
  std::vector<float> distances_;
  float offset_ = 0;    // of the measured plane: the camera's distance to it
  float rangeEnd_ = 0;  // depth from which readings may be missing for the range
  std::vector<int32_t> cells_;       // grid point of each sample
  std::vector<int32_t> above_;       // sample a few grid rows above each, or -1
  std::vector<int32_t> cellSample_;  // sample of each grid point, -1 where it has no reading
};

}  // namespace crowdscope::people
