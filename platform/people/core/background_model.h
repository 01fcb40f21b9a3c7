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
#include "fixed_tolerance.h"
#include "foreground_filter.h"
#include "vector_loops/vector_loops.h"

namespace crowdscope::people {

struct BackgroundSettings {
  DepthTolerance margin{50.0f, 4.5f};   // how far in front of the background foreground starts
  uint8_t framesToReveal = 2;           // farther readings in a row that replace the background
  uint8_t framesToAbsorb = 90;          // frames of foreground without a user that become background
};

class BackgroundModel {
 public:
  // `best` learns with the widest vectors the processor has (see
  // vector_loops.h); the results are the same with every instruction set.
  explicit BackgroundModel(size_t pixelCount, BackgroundSettings settings = {},
                           InstructionSet instructions = InstructionSet::best);

  // Learns from a row of readings (pixels first to first + count - 1) and
  // flags those that lie in front of the background and pass the filter.
  void learnRow(size_t first, const uint16_t* depth, int count, const ForegroundFilter& filter,
                uint8_t* foreground);

  // A foreground reading that no user took this frame.
  void ageUnowned(size_t pixel, uint16_t depth) {
    if (++unowned_[pixel] >= framesToAbsorb_) {
      background_[pixel] = depth;
      unowned_[pixel] = 0;
      state_[pixel] = 0;
    }
  }

  // Foreground pixels [begin, end) that a user took this frame.
  void markOwned(size_t begin, size_t end) {
    std::fill(unowned_.begin() + begin, unowned_.begin() + end, uint8_t{0});
  }

  // The pixel shows, at this depth, something in front of the background.
  void markHiding(size_t pixel, uint16_t depth) {
    background_[pixel] = depth;
    state_[pixel] = kHiding;
  }

  uint16_t background(size_t pixel) const { return background_[pixel]; }
  // What learnRow runs with here: `portable`, `baseline` or `avx2`.
  InstructionSet instructionSet() const { return instructions_; }

  // A pixel's state is one byte, to keep the frame's pass over memory short:
  // whether its reading hides the background, and its farther readings in a row.
  static constexpr uint8_t kHiding = 0x80;
  static constexpr uint8_t kStreak = 0x7f;

 private:
  FixedTolerance margin_;
  uint8_t framesToReveal_;
  uint8_t framesToAbsorb_;
  InstructionSet instructions_;
  std::vector<uint16_t> background_;
  std::vector<uint8_t> state_;
  std::vector<uint8_t> unowned_;  // frames of foreground without a user
};

}  // namespace crowdscope::people
