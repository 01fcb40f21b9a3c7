#include "sensor_model.h"

#include <algorithm>
#include <cmath>

#include "simcam/pinhole.h"
#include "vector_loops/vector_loops.h"

namespace crowdscope::simcam {

namespace {

// The sensor triangulates: disparity = baseline * focal / depth, measured in
// eighths of a pixel. Its random error is constant in disparity, which makes the
// depth error grow with the square of the distance: sigma 40 mm at 5 m.
constexpr float kBaseline = 0.075f;  // metres between projector and camera
constexpr float kStepsPerPixel = 8.0f;
constexpr float kErrorPerSquareMetre = 0.04f / 25.0f;  // sigma = this * depth^2
constexpr float kNearest = 0.5f;
// A neighbour this much farther or nearer (relative to the depth) marks a depth
// edge, where the projected pattern is lost about half of the time.
constexpr float kEdgeJump = 0.04f;

float baselineFocal() { return kBaseline * static_cast<float>(focalLength()); }

// A counter-based hash: the noise of a pixel depends only on seed, frame and pixel.
std::uint32_t mix(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  x ^= x >> 16;
  return x;
}

// About a standard normal variate from the low three bytes (their sum has mean
// 382.5 and standard deviation 128).
float normalFrom(std::uint32_t bits) {
  const auto sum = static_cast<int>((bits & 0xff) + ((bits >> 8) & 0xff) + ((bits >> 16) & 0xff));
  return (static_cast<float>(sum) - 382.5f) * (1.0f / 128.0f);
}

struct Readout {
  float stepsAtOneMetre;  // disparity steps of a surface 1 m away
  float sigmaSteps;
  float nearestMm, farthestMm;
  std::uint32_t frameKey;
};

// One pixel's reading; atEdge is 1 next to a depth edge, else 0. Free of branches
// and of integer multiplications (which SSE2 lacks for 32-bit lanes), so that the
// loops over a row vectorise well. A ray that meets nothing has an infinite depth
// and 0 disparity steps; a lost edge pixel gets 0 steps too; fewer than one step
// reads as out of range.
inline std::uint16_t readingOf(const Readout& r, float trueDepth, int p, int atEdge) {
  const std::uint32_t bits = mix(r.frameKey + static_cast<std::uint32_t>(p) * 0x85ebca6bu);
  const float measured = r.stepsAtOneMetre / trueDepth + r.sigmaSteps * normalFrom(bits) + 0.5f;
  const bool lost = atEdge & static_cast<int>(bits >> 31);
  const float wholeSteps = pick(lost, 0.0f, static_cast<float>(static_cast<int>(pick(measured < 1e6f, measured, 1e6f))));
  const float steps = pick(wholeSteps < 1.0f, 1.0f, wholeSteps);
  const float reading = r.stepsAtOneMetre * 1000.0f / steps;
  const int inRange = (reading >= r.nearestMm) & (reading <= r.farthestMm);
  return static_cast<std::uint16_t>(static_cast<int>(reading + 0.5f) & -inRange);
}

// The readings of rows first..last, z and depth pointing at the first row's
// pixels; z also holds the row above and the row below, except at the image's
// top and bottom. Pixels on the border of the image never count as edges.
struct ReadRows {
  CROWDSCOPE_LOOP_BODY static void run(const Readout& readout, int firstRow, int lastRow, const float* __restrict z,
                                       std::uint16_t* __restrict depth) {
    for (int row = firstRow; row <= lastRow; ++row, z += kWidth, depth += kWidth) {
      const int base = row * kWidth;
      if (row == 0 || row == kHeight - 1) {
        for (int column = 0; column < kWidth; ++column) depth[column] = readingOf(readout, z[column], base + column, 0);
        continue;
      }
      depth[0] = readingOf(readout, z[0], base, 0);
      depth[kWidth - 1] = readingOf(readout, z[kWidth - 1], base + kWidth - 1, 0);
      for (int column = 1; column < kWidth - 1; ++column) {
        // Infinite depths compare as edges.
        const float limit = kEdgeJump * z[column];
        const bool flat = (std::fabs(z[column - 1] - z[column]) <= limit) &
                          (std::fabs(z[column + 1] - z[column]) <= limit) &
                          (std::fabs(z[column - kWidth] - z[column]) <= limit) &
                          (std::fabs(z[column + kWidth] - z[column]) <= limit);
        depth[column] = readingOf(readout, z[column], base + column, !flat);
      }
    }
  }
};

// With the model off the readings are the true depths up to the device's maximum.
struct ReadTrueDepths {
  CROWDSCOPE_LOOP_BODY static void run(const float* __restrict z, int pixels, std::uint16_t* __restrict depth) {
    const float deviceMax = kMaxDepth / 1000.0f;
    for (int p = 0; p < pixels; ++p) {
      depth[p] = static_cast<std::uint16_t>(pick(z[p] <= deviceMax, z[p], 0.0f) * 1000.0f + 0.5f);
    }
  }
};

}  // namespace

DepthSensor::DepthSensor(const SensorModel& model, InstructionSet instructions)
    : model_(model), instructions_(instructions) {}

void DepthSensor::read(std::uint32_t frameId, int firstRow, int lastRow, const float* z, std::uint16_t* depth) const {
  if (!model_.enabled) {
    runLoop<ReadTrueDepths>(instructions_, z, (lastRow - firstRow + 1) * kWidth, depth);
    return;
  }
  const float stepsAtOneMetre = baselineFocal() * kStepsPerPixel;
  const Readout readout{stepsAtOneMetre, kErrorPerSquareMetre * stepsAtOneMetre, kNearest * 1000.0f,
                        std::min(model_.range, kMaxDepth / 1000.0f) * 1000.0f,
                        mix(mix(model_.seed) ^ (frameId * 0x9e3779b9u))};
  runLoop<ReadRows>(instructions_, readout, firstRow, lastRow, z, depth);
}

}  // namespace crowdscope::simcam
