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

#include "depth_table.h"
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
      : margin_(settings.margin),
        framesToReveal_(settings.framesToReveal),
        framesToAbsorb_(settings.framesToAbsorb),
        background_(pixelCount, 0),
        farther_(pixelCount, 0),
        unowned_(pixelCount, 0),
        hiding_(pixelCount, 0) {}

  // Learns from one reading of a pixel and says whether it lies in front of the
  // background.
  bool learn(size_t pixel, uint16_t depth) {
    if (depth == 0) return false;
    uint16_t& background = background_[pixel];
    if (background == 0) {
      background = depth;
      return false;
    }
    const int margin = margin_.at(background);
    if (depth + margin < background) {
      farther_[pixel] = 0;
      return true;
    }
    if (depth > background + margin) {
      if (++farther_[pixel] >= framesToReveal_) {
        background = depth;
        farther_[pixel] = 0;
        hiding_[pixel] = 0;
      }
      return false;
    }
    farther_[pixel] = 0;
    if (hiding_[pixel] != 0) return true;
    background = static_cast<uint16_t>(background + (depth - background) / 8);
    return false;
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

  DepthTable margin_;
  uint8_t framesToReveal_;
  uint8_t framesToAbsorb_;
  std::vector<uint16_t> background_;
  std::vector<uint8_t> farther_;  // farther readings in a row
  std::vector<uint8_t> unowned_;  // frames of foreground without a user
  std::vector<uint8_t> hiding_;   // the reading hides the background
};

}  // namespace crowdscope::people
