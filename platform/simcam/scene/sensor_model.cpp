#include "sensor_model.h"

#include <algorithm>
#include <cmath>

#include "simcam/pinhole.h"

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

}  // namespace

DepthSensor::DepthSensor(const SensorModel& model) : model_(model), atEdge_(kPixels), steps_(kPixels) {}

// Pixels on the border of the image never count as edges.
void DepthSensor::markDepthEdges(const float* __restrict z) {
  std::uint8_t* __restrict edge = atEdge_.data();
  for (int row = 1; row + 1 < kHeight; ++row) {
    const int first = row * kWidth + 1;
    const int last = row * kWidth + kWidth - 2;
    for (int p = first; p <= last; ++p) {
      const float limit = kEdgeJump * z[p];
      // Written without branches so that it vectorises; infinite depths compare as edges.
      const bool flat = (std::fabs(z[p - 1] - z[p]) <= limit) & (std::fabs(z[p + 1] - z[p]) <= limit) &
                        (std::fabs(z[p - kWidth] - z[p]) <= limit) & (std::fabs(z[p + kWidth] - z[p]) <= limit);
      edge[p] = !flat;
    }
  }
}

void DepthSensor::read(std::uint32_t frameId, const float* __restrict trueDepth, std::uint16_t* __restrict depth) {
  if (!model_.enabled) {
    const float deviceMax = kMaxDepth / 1000.0f;
    for (int p = 0; p < kPixels; ++p) {
      depth[p] = trueDepth[p] <= deviceMax ? static_cast<std::uint16_t>(trueDepth[p] * 1000.0f + 0.5f) : 0;
    }
    return;
  }

  markDepthEdges(trueDepth);
  const std::uint8_t* __restrict edge = atEdge_.data();
  float* __restrict steps = steps_.data();
  const float stepsAtOneMetre = baselineFocal() * kStepsPerPixel;
  const float sigmaSteps = kErrorPerSquareMetre * stepsAtOneMetre;
  const float nearestMm = kNearest * 1000.0f;
  const float farthestMm = std::min(model_.range, kMaxDepth / 1000.0f) * 1000.0f;
  const std::uint32_t frameKey = mix(mix(model_.seed) ^ (frameId * 0x9e3779b9u));

  // Both loops are free of branches so that they vectorise. A ray that meets
  // nothing has an infinite depth and 0 disparity steps; a lost edge pixel gets 0
  // steps too; fewer than one step reads as out of range.
  for (int p = 0; p < kPixels; ++p) {
    const std::uint32_t bits = mix(frameKey + static_cast<std::uint32_t>(p) * 0x85ebca6bu);
    const float measured = stepsAtOneMetre / trueDepth[p] + sigmaSteps * normalFrom(bits) + 0.5f;
    const float kept = static_cast<float>(1 - (edge[p] & (bits >> 31)));
    steps[p] = kept * (measured < 1e6f ? measured : 1e6f);
  }
  for (int p = 0; p < kPixels; ++p) {
    const int whole = std::max(static_cast<int>(steps[p]), 1);
    const float reading = stepsAtOneMetre * 1000.0f / static_cast<float>(whole);
    const int inRange = (reading >= nearestMm) & (reading <= farthestMm);
    depth[p] = static_cast<std::uint16_t>(inRange * static_cast<int>(reading + 0.5f));
  }
}

}  // namespace crowdscope::simcam
