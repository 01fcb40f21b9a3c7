#include "floor_samples.h"

#include <algorithm>

namespace crowdscope::people {
namespace {

// Samples of a side of the picture, every stride pixels from stride / 2 on.
int samplesAlong(int pixels, int stride) { return (pixels - stride / 2 + stride - 1) / stride; }

// Grid rows between a sample and the one that tells whether it lies at the foot
// of something: high enough above the floor there to stand clear of its band.
constexpr int kRowsUp = 3;

// Bands from the farthest reading that count as the end of the range.
constexpr float kRangeEndBands = 1.0f;

// No depth camera of this kind reads farther: readings beyond are noise, whose
// band would be metres wide.
constexpr uint16_t kFarthestReading = 20000;

}  // namespace

FloorSamples::FloorSamples(const Projection& projection, int stride, DepthTolerance band)
    : projection_(projection),
      stride_(stride),
      band_(band),
      gridColumns_(samplesAlong(projection.width(), stride)),
      gridRows_(samplesAlong(projection.height(), stride)),
      cellSample_(static_cast<size_t>(gridColumns_) * gridRows_) {
  const size_t cells = cellSample_.size();
  points_.reserve(cells);
  bands_.reserve(cells);
  precisions_.reserve(cells);
  distances_.reserve(cells);
  cells_.reserve(cells);
  above_.reserve(cells);
}

void FloorSamples::collect(const uint16_t* depth) {
  const size_t cells = cellSample_.size();
  points_.resize(cells);
  bands_.resize(cells);
  precisions_.resize(cells);
  cells_.resize(cells);
  above_.resize(cells);
  const int width = projection_.width();
  const float bandAtOneMetre = band_.at(1000.0f);
  const int32_t rowsUp = kRowsUp * gridColumns_;
  int32_t count = 0;
  int32_t cell = 0;
  uint16_t farthest = 0;
  for (int row = stride_ / 2; row < projection_.height(); row += stride_) {
    const uint16_t* line = depth + static_cast<size_t>(row) * width;
    for (int column = stride_ / 2; column < width; column += stride_, ++cell) {
      const uint16_t z = line[column];
      if (z == 0 || z > kFarthestReading) {
        cellSample_[cell] = -1;
        continue;
      }
      cellSample_[cell] = count;
      farthest = std::max(farthest, z);
      const float band = band_.at(z);
      const float relative = bandAtOneMetre / band;
      points_[count] = projection_.realWorld(column, row, z);
      bands_[count] = band;
      precisions_[count] = relative * relative;
      cells_[count] = cell;
      above_[count] = cell >= rowsUp ? cellSample_[cell - rowsUp] : -1;
      ++count;
    }
  }
  rangeEnd_ = farthest - kRangeEndBands * band_.at(farthest);
  points_.resize(count);
  bands_.resize(count);
  precisions_.resize(count);
  cells_.resize(count);
  above_.resize(count);
  distances_.resize(count);
}

size_t FloorSamples::offset(size_t sample, int rows, int columns) const {
  const int cell = cells_[sample];
  const int row = std::clamp(cell / gridColumns_ + rows, 0, gridRows_ - 1);
  const int column = std::clamp(cell % gridColumns_ + columns, 0, gridColumns_ - 1);
  const int32_t other = cellSample_[static_cast<size_t>(row) * gridColumns_ + column];
  return other < 0 ? sample : static_cast<size_t>(other);
}

int FloorSamples::missingBefore(const Plane& plane, float depth) const {
  const Vec3 n = plane.normal;
  const float offset = -dot(n, plane.point);
  int missing = 0;
  int cell = 0;
  for (int row = stride_ / 2; row < projection_.height(); row += stride_) {
    for (int column = stride_ / 2; column < projection_.width(); column += stride_, ++cell) {
      if (cellSample_[cell] >= 0) continue;
      // Depth z at which the ray (xPerDepth, yPerDepth, 1) z meets the plane.
      const float along = n.x * projection_.xPerDepth(column) + n.y * projection_.yPerDepth(row) + n.z;
      missing += along < 0.0f && offset < -along * depth;
    }
  }
  return missing;
}

void FloorSamples::measure(const Plane& plane) {
  const Vec3 n = plane.normal;
  const float offset = -dot(n, plane.point);
  offset_ = offset;
  const Vec3* points = points_.data();
  float* distances = distances_.data();
  for (size_t i = 0; i < points_.size(); ++i) {
    distances[i] = n.x * points[i].x + n.y * points[i].y + n.z * points[i].z + offset;
  }
}

}  // namespace crowdscope::people
