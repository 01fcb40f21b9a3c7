#include "background_model.h"

namespace crowdscope::people {
namespace {

uint16_t mask(bool condition) { return static_cast<uint16_t>(-static_cast<int>(condition)); }

// Written in 16-bit arithmetic without branches on the data, so that the
// compiler does 8 (SSE2) or 16 (AVX2) pixels at once.
struct LearnRow {
  static CROWDSCOPE_LOOP_BODY void run(const uint16_t* __restrict depth, int count,
                                       uint16_t* __restrict background, uint8_t* __restrict state,
                                       uint8_t* __restrict foreground, FixedTolerance margin,
                                       uint8_t framesToReveal, ForegroundFilter filter) {
    for (int i = 0; i < count; ++i) {
      const uint16_t z = depth[i];
      const uint16_t b = background[i];
      const uint16_t m = margin.at(b);
      // b - m and z - m, stopping at 0.
      const uint16_t nearEdge = static_cast<uint16_t>(std::max(b, m) - m);
      const uint16_t farEdge = static_cast<uint16_t>(std::max(z, m) - m);
      // Conditions as masks of all ones or all zeros, so that choices are bitwise.
      const uint16_t valid = mask(z != 0);
      const uint16_t known = mask(b != 0);
      const uint16_t closer = mask(z < nearEdge);  // z + m < b
      const uint16_t beyond = mask(farEdge > b);   // z > b + m
      const uint16_t hides = mask(state[i] >= BackgroundModel::kHiding);
      const uint16_t farther = state[i] & BackgroundModel::kStreak;
      const uint16_t streak = beyond & static_cast<uint16_t>(farther + 1);
      // The first reading of a pixel, or farther ones for long enough, become
      // the background; one near it refines it slowly unless it hides it.
      const uint16_t replace = valid & (~known | mask(streak >= framesToReveal));
      const uint16_t near = valid & known & ~closer & ~beyond;
      // A near reading is within m, under 2^15, of the background.
      const uint16_t step = static_cast<uint16_t>(static_cast<int16_t>(z - b) / 8);
      const uint16_t refined = static_cast<uint16_t>(b + (near & ~hides & step));
      background[i] = static_cast<uint16_t>((replace & z) | (~replace & refined));
      const uint16_t keptStreak = (valid & ~replace & streak) | (~valid & farther);
      state[i] = static_cast<uint8_t>((hides & ~replace & BackgroundModel::kHiding) | keptStreak);
      const bool inFront = (valid & known & (closer | (near & hides))) != 0;
      foreground[i] = static_cast<uint8_t>(inFront & filter.passes(i, z));
    }
  }
};

}  // namespace

BackgroundModel::BackgroundModel(size_t pixelCount, BackgroundSettings settings,
                                 InstructionSet instructions)
    : margin_(settings.margin),
      framesToReveal_(std::min(settings.framesToReveal, kStreak)),
      framesToAbsorb_(settings.framesToAbsorb),
      instructions_(usableInstructionSet(instructions)),
      background_(pixelCount, 0),
      state_(pixelCount, 0),
      unowned_(pixelCount, 0) {}

void BackgroundModel::learnRow(size_t first, const uint16_t* depth, int count,
                               const ForegroundFilter& filter, uint8_t* foreground) {
  runLoop<LearnRow>(instructions_, depth, count, background_.data() + first, state_.data() + first,
                    foreground, margin_, framesToReveal_, filter);
}

}  // namespace crowdscope::people
