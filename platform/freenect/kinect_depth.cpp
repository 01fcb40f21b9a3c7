/*
 * Turns raw readings into millimetres through a table filled once at construction, so that a
 * picture costs one lookup per pixel. The way back, from millimetres to a raw reading, uses the
 * optics' formula and not the table.
 */
#include "kinect_depth.h"

#include <cmath>
#include <cstring>

#include "depth_node/frame_source.h"

namespace crowdscope::freenect {

double KinectOptics::horizontalFov() const { return 2.0 * std::atan(depth_node::kWidth / 2.0 / focalPixels); }
double KinectOptics::verticalFov() const { return 2.0 * std::atan(depth_node::kHeight / 2.0 / focalPixels); }

KinectDepth::KinectDepth(const KinectOptics& optics) : optics_(optics) {
  const double numerator = 8.0 * optics.focalPixels * optics.baselineMm;
  for (int r = 0; r < kNoRawReading; ++r) {
    // With the nominal optics the numerator is 345489.36, so reading 1000 has 90 steps and gives
    // 3839 mm. Reading 1056 gives about 10161 mm, past kMaxDepth, and becomes 0. The loop leaves
    // out 2047, whose entry stays 0.
    const double steps = optics.rawAtInfinity - r;
    const double depth = steps > 0 ? numerator / steps : 0;
    table_[r] = depth >= 1 && depth <= kMaxDepth ? std::uint16_t(std::lround(depth)) : 0;
  }
}

KinectDepth::KinectDepth(const KinectOptics& optics, const std::uint16_t* millimetresOfRaw) : optics_(optics) {
  for (int r = 0; r < kNoRawReading; ++r) table_[r] = millimetresOfRaw[r] <= kMaxDepth ? millimetresOfRaw[r] : 0;
}

void KinectDepth::convert(const void* raw, std::uint16_t* millimetres, int pixels) const {
  const auto* bytes = static_cast<const unsigned char*>(raw);
  for (int p = 0; p < pixels; ++p) {
    std::uint16_t reading;
    std::memcpy(&reading, bytes + 2 * p, sizeof reading);
    // The mask keeps the index inside the table's 2048 entries, whatever the upper five bits hold.
    millimetres[p] = table_[reading & 2047];
  }
}

std::uint16_t KinectDepth::raw(std::uint16_t millimetres) const {
  if (millimetres == 0) return kNoRawReading;
  // 3839 mm gives 89.99 steps, rounded to 90, hence reading 1000 again. At 300 mm the 1152 steps
  // exceed rawAtInfinity, so there is no reading.
  const double steps = std::round(8.0 * optics_.focalPixels * optics_.baselineMm / millimetres);
  const double reading = optics_.rawAtInfinity - steps;
  if (reading < 0 || reading >= kNoRawReading) return kNoRawReading;
  return std::uint16_t(reading);
}

}  // namespace crowdscope::freenect
