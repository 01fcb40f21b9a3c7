#include "sensor_model.h"

#include <cmath>

#include "simcam/pinhole.h"

namespace crowdscope::simcam {

namespace {

// The sensor triangulates: disparity = baseline * focal / depth, measured in
// eighths of a pixel. Its random error is constant in disparity, which makes the
// depth error grow with the square of the distance: 40 mm at 5 m.
constexpr float kBaseline = 0.075f;  // metres between projector and camera
constexpr float kDisparitySteps = 8.0f;
constexpr float kDepthErrorAt1m = 0.04f / 25.0f;  // metres, sigma = this * depth^2
constexpr float kNearest = 0.5f;
// A neighbour this much farther or nearer marks a depth edge, where the pattern
// is lost about half of the time.
constexpr float kEdgeJump = 0.04f;  // relative to the depth

// A counter-based hash: noise for a pixel depends only on the seed, frame and pixel.
std::uint32_t mix(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352du;
  x ^= x >> 15;
  x *= 0x846ca68bu;
  x ^= x >> 16;
  return x;
}

// About a standard normal variate: the sum of four uniform bytes, scaled.
float normalFrom(std::uint32_t bits) {
  const int sum = static_cast<int>((bits & 0xff) + ((bits >> 8) & 0xff) + ((bits >> 16) & 0xff) + (bits >> 24));
  return static_cast<float>(sum - 510) * (1.0f / 147.8f);
}

bool atDepthEdge(const float* z, int column, int row) {
  const int p = row * kWidth + column;
  const float limit = kEdgeJump * z[p];
  auto jumps = [&](int q) { return !(std::fabs(z[q] - z[p]) <= limit); };
  return (column > 0 && jumps(p - 1)) || (column + 1 < kWidth && jumps(p + 1)) ||
         (row > 0 && jumps(p - kWidth)) || (row + 1 < kHeight && jumps(p + kWidth));
}

std::uint16_t millimetres(float metres) { return static_cast<std::uint16_t>(std::lround(metres * 1000.0f)); }

}  // namespace

void readDepth(const SensorModel& model, std::uint32_t frameId, const float* trueDepth,
               std::uint16_t* depth) {
  const float deviceMax = kMaxDepth / 1000.0f;
  if (!model.enabled) {
    for (int p = 0; p < kPixels; ++p) depth[p] = trueDepth[p] <= deviceMax ? millimetres(trueDepth[p]) : 0;
    return;
  }

  const float baselineFocal = kBaseline * static_cast<float>(focalLength());
  const float disparitySigma = kDepthErrorAt1m * baselineFocal;
  const float farthest = std::fmin(model.range, deviceMax);
  const std::uint32_t frameKey = mix(model.seed * 0x9e3779b9u ^ mix(frameId + 0x632be5abu));
  for (int row = 0; row < kHeight; ++row) {
    for (int column = 0; column < kWidth; ++column) {
      const int p = row * kWidth + column;
      depth[p] = 0;
      const float z = trueDepth[p];
      if (!(z <= farthest * 1.2f)) continue;  // beyond any reading even with noise
      const std::uint32_t bits = mix(frameKey ^ static_cast<std::uint32_t>(p) * 0x85ebca6bu);
      if ((bits & 1) && atDepthEdge(trueDepth, column, row)) continue;
      const std::uint32_t noise = mix(bits);
      const float disparity = baselineFocal / z + disparitySigma * normalFrom(noise);
      const float measured = std::round(disparity * kDisparitySteps) / kDisparitySteps;
      if (measured <= 0) continue;
      const float reading = baselineFocal / measured;
      if (reading >= kNearest && reading <= farthest) depth[p] = millimetres(reading);
    }
  }
}

}  // namespace crowdscope::simcam
