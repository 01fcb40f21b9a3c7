#include "background_model.h"

namespace crowdscope::people {
namespace {

uint16_t mask(bool condition) { return static_cast<uint16_t>(-static_cast<int>(condition)); }

// Evidence of something in front, 0 to 15: a reading clearly in front of the
// background adds two, one a little in front (by half the margin) one, one near
// the background takes two away, one beyond it all. From four on, readings a
// little in front are foreground. A person standing far before a wall keeps
// it up; the sensor's noise at the wall, a little in front now and then, does
// not, and a pixel that a person has left loses it in a frame or two.
constexpr int16_t kEvidenceLost = 2;
constexpr int16_t kEvidenceForeground = 4;

struct Limits {
  int16_t framesToReveal;
  int16_t framesWithoutReading;
};

// Written in 16-bit arithmetic without branches on the data, so that the
// compiler does 8 (SSE2) or 16 (AVX2) pixels at once. Readings are taken up to
// 2^15 - 1 mm, so that every depth, and every difference of one and a
// tolerance, compares as a signed 16-bit number: one instruction. The counts
// of the state are worked on in their places.
struct LearnRow {
  static CROWDSCOPE_LOOP_BODY void run(const uint16_t* __restrict depth, int count,
                                       uint16_t* __restrict background, uint16_t* __restrict state,
                                       ForegroundFlag* __restrict foreground, FixedTolerance margin,
                                       Limits limits, ForegroundFilter filter) {
    using Model = BackgroundModel;
    constexpr int16_t kOneZero = 1 << Model::kZerosShift;
    constexpr int16_t kZerosField = Model::kZeros << Model::kZerosShift;
    constexpr int16_t kOneEvidence = 1 << Model::kEvidenceShift;
    constexpr int16_t kEvidenceField = Model::kEvidence << Model::kEvidenceShift;
    const int16_t zerosToEmpty = static_cast<int16_t>(limits.framesWithoutReading << Model::kZerosShift);
    for (int i = 0; i < count; ++i) {
      // Readings from 2^15 mm on (their top bit set) count as kNothing.
      const uint16_t huge = static_cast<uint16_t>(static_cast<int16_t>(depth[i]) >> 15);
      const int16_t z = static_cast<int16_t>((depth[i] & ~huge) | (Model::kNothing & huge));
      const int16_t b = static_cast<int16_t>(background[i]);
      const uint16_t s = state[i];
      const int16_t m = static_cast<int16_t>(margin.at(static_cast<uint16_t>(b)));
      // Conditions as masks of all ones or all zeros, so that choices are bitwise.
      const uint16_t valid = mask(z > 0);
      const uint16_t known = mask(b > 0);
      const uint16_t closer = mask(z < static_cast<int16_t>(b - m));
      const uint16_t weak = mask(z < static_cast<int16_t>(b - (m >> 1))) & ~closer;  // a little in front
      const uint16_t beyond = mask(static_cast<int16_t>(z - m) > b);
      const uint16_t near = ~closer & ~beyond;                                       // within m of b
      // The flags by their bits' places: the top one by the sign.
      const uint16_t hides = static_cast<uint16_t>(static_cast<int16_t>(s) >> 15);
      const uint16_t vanished = static_cast<uint16_t>(static_cast<int16_t>(s << 1) >> 15);
      const uint16_t held = static_cast<uint16_t>(static_cast<int16_t>(s << 2) >> 15);
      const int16_t zeros = static_cast<int16_t>(s & kZerosField);
      const int16_t evidence = static_cast<int16_t>(s & kEvidenceField);
      const int16_t farther = static_cast<int16_t>(s & Model::kFarther);

      // Long without a reading: nothing behind where there was no background
      // or only someone hiding it, else the background has vanished. Counts
      // stop at their largest value.
      const int16_t zerosNow =
          static_cast<int16_t>(~valid & (zeros + (mask(zeros < kZerosField) & kOneZero)));
      const uint16_t empty = mask(zerosNow >= zerosToEmpty);
      const uint16_t forget = empty & (~known | hides);
      // The first reading of a pixel, or farther ones for long enough, become
      // the background; farther than a vanished one they are foreground.
      const int16_t fartherNow = static_cast<int16_t>(
          (valid & beyond & (farther + (mask(farther < Model::kFarther) & 1))) | (~valid & farther));
      const uint16_t reveal = beyond & ~vanished & mask(fartherNow >= limits.framesToReveal);
      const uint16_t keep = ~(valid & (~known | reveal));

      const int16_t gained = static_cast<int16_t>(
          evidence + ((((closer & 2) | (weak & 1)) << Model::kEvidenceShift) &
                      mask(evidence <= kEvidenceField - 2 * kOneEvidence)));
      const int16_t lost = static_cast<int16_t>((evidence - kEvidenceLost * kOneEvidence) &
                                                ~mask(evidence < kEvidenceLost * kOneEvidence));
      const uint16_t steady = near & ~weak;
      const int16_t evidenceNow = static_cast<int16_t>(
          (~valid & evidence) | (valid & ~beyond & ((steady & lost) | (~steady & gained))));

      // A reading near the background refines it slowly, unless it hides it
      // or a user holds it.
      const uint16_t step = static_cast<uint16_t>(static_cast<int16_t>(z - b) / 8);
      const uint16_t refine = valid & known & near & ~hides & ~held;
      const uint16_t refined = static_cast<uint16_t>(b + (refine & step));
      background[i] = static_cast<uint16_t>((~keep & z) |
                                            (keep & ((forget & Model::kNothing) | (~forget & refined))));

      const uint16_t flags = (hides & ~forget & Model::kHiding) |
                             ((vanished | (empty & known & ~hides)) & ~(valid & near) & Model::kVanished) |
                             (held & mask(evidenceNow > 0) & Model::kHeld);
      state[i] = static_cast<uint16_t>((keep & (flags | evidenceNow | fartherNow)) | zerosNow);
      const uint16_t inFront = valid & known &
                               (closer | (hides & near) | (vanished & beyond) |
                                (weak & mask(evidenceNow >= kEvidenceForeground * kOneEvidence)));
      foreground[i] = static_cast<ForegroundFlag>(inFront & filter.passes(i, static_cast<uint16_t>(z)));
    }
  }
};

}  // namespace

BackgroundModel::BackgroundModel(size_t pixelCount, BackgroundSettings settings,
                                 InstructionSet instructions)
    : margin_(settings.margin),
      framesToReveal_(std::min<uint8_t>(settings.framesToReveal, kFarther)),
      framesToAbsorb_(settings.framesToAbsorb),
      framesWithoutReading_(std::clamp<uint8_t>(settings.framesWithoutReading, 1, kZeros)),
      instructions_(usableInstructionSet(instructions)),
      background_(pixelCount, 0),
      state_(pixelCount, 0),
      unowned_(pixelCount, 0) {}

void BackgroundModel::learnRow(size_t first, const uint16_t* depth, int count,
                               const ForegroundFilter& filter, ForegroundFlag* foreground) {
  runLoop<LearnRow>(instructions_, depth, count, background_.data() + first, state_.data() + first,
                    foreground, margin_, Limits{framesToReveal_, framesWithoutReading_}, filter);
}

}  // namespace crowdscope::people
