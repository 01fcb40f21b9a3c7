// The empty room, learned per pixel from the depth frames.
//
// Each pixel keeps the farthest surface it has seen for certain: a reading
// farther than the background for a few frames in a row replaces it (a person
// who stood there has moved away), a reading near it refines it slowly (sensor
// noise), and a reading clearly in front of it is foreground and teaches nothing,
// so that a person standing still stays foreground for as long as they stand.
//
// Far away the sensor's noise is as large as a body is deep, so a person
// standing before a wall shows readings only a little in front of it as often
// as clearly in front of it. The pixel gathers evidence of something in front
// from frame to frame: while there is some, readings a little in front are
// foreground too, and while a user holds the pixel no reading refines the
// background, which would otherwise creep toward the person until they vanish
// into it.
//
// The model knows where it has no information. A pixel that has never had a
// reading has no background; its first reading becomes one. A pixel without a
// reading for a while (a surface beyond the sensor's range, glass, a black
// surface, an open doorway) has nothing behind: any reading there is
// foreground, whoever is seen first. A pixel whose background gives no more
// readings (a door opened) takes its background back when it reads it again,
// but anything farther is foreground too.
//
// Foreground that no user takes for long enough (a chair put down, a coat on a
// hook) joins the background. A pixel can also be marked as hiding the
// background: its reading stays foreground until a farther one reveals what is
// behind. That is how a person who stood there from the first frame is handed
// to the users. Readings of 0 (no depth) are never foreground.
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
  uint8_t framesToAbsorb = 80;          // frames of foreground without a user that become background
  uint8_t framesWithoutReading = 15;    // frames without a reading in a row: nothing behind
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
                ForegroundFlag* foreground);

  // Foreground pixels [begin, end) of the depth frame that no user took this
  // frame.
  void ageUnowned(size_t begin, size_t end, const uint16_t* depth) {
    // Raw pointers, which a store of a byte cannot move, keep the loop's loads out of it.
    uint8_t* const unowned = unowned_.data();
    uint16_t* const background = background_.data();
    uint16_t* const state = state_.data();
    const uint8_t framesToAbsorb = framesToAbsorb_;
    for (size_t pixel = begin; pixel < end; ++pixel) {
      if (++unowned[pixel] >= framesToAbsorb) {
        background[pixel] = depth[pixel];
        unowned[pixel] = 0;
        state[pixel] = 0;
      }
    }
  }

  // Foreground pixels [begin, end) that a user took this frame.
  void markOwned(size_t begin, size_t end) {
    std::fill(unowned_.begin() + begin, unowned_.begin() + end, uint8_t{0});
    for (size_t pixel = begin; pixel < end; ++pixel) state_[pixel] |= kHeld;
  }

  // Everything learned is forgotten: each pixel's next reading is its
  // background (as after the camera was moved).
  void forget() {
    std::fill(background_.begin(), background_.end(), uint16_t{0});
    std::fill(state_.begin(), state_.end(), uint16_t{0});
    std::fill(unowned_.begin(), unowned_.end(), uint8_t{0});
  }

  // The pixel shows, at this depth, something in front of the background.
  void markHiding(size_t pixel, uint16_t depth) {
    background_[pixel] = depth;
    state_[pixel] = kHiding;
  }

  // The background's depth; kNothing where nothing lies within the sensor's
  // range, 0 where the pixel has had no reading yet. Readings count up to
  // kNothing: farther is beyond any sensor's range.
  uint16_t background(size_t pixel) const { return background_[pixel]; }
  // What learnRow runs with here: `portable`, `baseline` or `avx2`.
  InstructionSet instructionSet() const { return instructions_; }

  static constexpr uint16_t kNothing = 0x7fff;

  // A pixel's state, 16 bits:
  static constexpr uint16_t kHiding = 0x8000;     // its reading hides the background
  static constexpr uint16_t kVanished = 0x4000;   // its background gives no reading
  static constexpr uint16_t kHeld = 0x2000;       // a user took it, and it has evidence
  static constexpr int kZerosShift = 8;           // readings of 0 in a row, 0 to 31
  static constexpr int16_t kZeros = 0x1f;
  static constexpr int kEvidenceShift = 4;        // evidence of something in front, 0 to 15
  static constexpr int16_t kEvidence = 0xf;
  static constexpr int16_t kFarther = 0xf;        // farther readings in a row, 0 to 15

 private:
  FixedTolerance margin_;
  uint8_t framesToReveal_;
  uint8_t framesToAbsorb_;
  uint8_t framesWithoutReading_;
  InstructionSet instructions_;
  std::vector<uint16_t> background_;
  std::vector<uint16_t> state_;
  std::vector<uint8_t> unowned_;  // frames of foreground without a user
};

}  // namespace crowdscope::people
