// The empty room, learned per pixel from the depth frames.
//
// Each pixel keeps the farthest surface it has seen for certain: a reading
// farther than the background for a few frames in a row replaces it (a person
// who stood there has moved away), a reading near it refines it slowly (sensor
// noise), and a reading clearly in front of it is foreground and teaches nothing,
// so that a person standing still stays foreground for as long as they stand.
// Readings of 0 (no depth) are never foreground.
//
// Foreground that no user takes for long enough (a chair put down, a coat on a
// hook) joins the background. A pixel can also be marked as hiding the
// background: its reading stays foreground until a farther one reveals what is
// behind. That is how a person who stood there from the first frame is handed
// to the users.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "depth_tolerance.h"

namespace crowdscope::people {

struct BackgroundSettings {
  DepthTolerance margin{50.0f, 4.5f};   // how far in front of the background foreground starts
  uint8_t framesToReveal = 2;           // farther readings in a row that replace the background
  uint8_t framesToAbsorb = 90;          // frames of foreground without a user that become background
};

class BackgroundModel {
 public:
  explicit BackgroundModel(size_t pixelCount, BackgroundSettings settings = {})
      : marginBase_(settings.margin.base),
        marginPerSquare_(settings.margin.perSquareMetre * 1e-6f),
        framesToReveal_(settings.framesToReveal),
        framesToAbsorb_(settings.framesToAbsorb),
        background_(pixelCount, 0),
        farther_(pixelCount, 0),
        unowned_(pixelCount, 0),
        hiding_(pixelCount, 0) {}

  // Learns from a row of readings (pixels first to first + count - 1) and
  // flags those that lie in front of the background. Written without branches
  // on the data, so that the compiler can do several pixels at once.
  void learnRow(size_t first, const uint16_t* __restrict depth, int count,
                uint8_t* __restrict foreground) {
    uint16_t* __restrict background = background_.data() + first;
    uint8_t* __restrict farther = farther_.data() + first;
    uint8_t* __restrict hiding = hiding_.data() + first;
    const float marginBase = marginBase_;
    const float marginPerSquare = marginPerSquare_;
    const int framesToReveal = framesToReveal_;
    for (int i = 0; i < count; ++i) {
      const int z = depth[i];
      const int b = background[i];
      const float bf = static_cast<float>(b);
      const int margin = static_cast<int>(marginBase + marginPerSquare * bf * bf);
      const int valid = z != 0;
      const int known = b != 0;
      const int closer = z + margin < b;
      const int beyond = z > b + margin;
      const int hides = hiding[i] != 0;
      const int streak = beyond * (farther[i] + 1);
      // The first reading of a pixel, or farther ones for long enough, become
      // the background; one near it refines it slowly unless it hides it.
      const int replace = valid & ((known ^ 1) | (streak >= framesToReveal));
      const int near = valid & known & (closer ^ 1) & (beyond ^ 1);
      const int refined = b + (near & (hides ^ 1)) * ((z - b) / 8);
      background[i] = static_cast<uint16_t>(replace ? z : refined);
      farther[i] = static_cast<uint8_t>(valid ? streak * (replace ^ 1) : farther[i]);
      foreground[i] = static_cast<uint8_t>(valid & known & (closer | (near & hides)));
      hiding[i] = static_cast<uint8_t>(hides & (replace ^ 1));
    }
  }

  // A foreground reading that no user took this frame.
  void ageUnowned(size_t pixel, uint16_t depth) {
    if (++unowned_[pixel] >= framesToAbsorb_) {
      background_[pixel] = depth;
      unowned_[pixel] = 0;
      hiding_[pixel] = 0;
    }
  }

  // Foreground pixels [begin, end) that a user took this frame.
  void markOwned(size_t begin, size_t end) {
    std::fill(unowned_.begin() + begin, unowned_.begin() + end, uint8_t{0});
  }

  // The pixel shows, at this depth, something in front of the background.
  void markHiding(size_t pixel, uint16_t depth) {
    background_[pixel] = depth;
    hiding_[pixel] = 1;
  }

  uint16_t background(size_t pixel) const { return background_[pixel]; }

 private:

  float marginBase_;
  float marginPerSquare_;  // millimetres per square millimetre of depth
  int framesToReveal_;
  uint8_t framesToAbsorb_;
  std::vector<uint16_t> background_;
  std::vector<uint8_t> farther_;  // farther readings in a row
  std::vector<uint8_t> unowned_;  // frames of foreground without a user
  std::vector<uint8_t> hiding_;   // the reading hides the background
};

}  // namespace crowdscope::people
