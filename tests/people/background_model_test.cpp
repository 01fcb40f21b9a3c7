#include "background_model.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace crowdscope::people {
namespace {

constexpr int kWidth = 64;
const std::vector<float> kLevel(kWidth, 0.0f);
const ForegroundFilter kEverything{kLevel.data(), 0.0f, 0.0f, -1e30f, 0};

// One row of readings through the model; the foreground flags it gives.
std::vector<uint8_t> learn(BackgroundModel& model, const std::vector<uint16_t>& row,
                           const ForegroundFilter& filter = kEverything) {
  std::vector<uint8_t> foreground(row.size(), 9);
  model.learnRow(0, row.data(), static_cast<int>(row.size()), filter, foreground.data());
  return foreground;
}

// Height above the floor per millimetre of depth that falls by 0.01 a column,
// as across a floor seen at an angle.
std::vector<float> slope(int width) {
  std::vector<float> heightPerColumn(width);
  for (int column = 0; column < width; ++column) heightPerColumn[column] = -0.01f * column;
  return heightPerColumn;
}

// Foreground starts where the settings say, at every distance, to within the
// 2 mm that the fixed-point margin may round off.
TEST(BackgroundModel, ForegroundStartsAtTheMargin) {
  const BackgroundSettings settings;
  for (const uint16_t background : {400, 1500, 3000, 6000, 9000, 20000}) {
    SCOPED_TRACE(background);
    BackgroundModel model(2, settings);
    learn(model, {background, background});
    const int margin = static_cast<int>(settings.margin.at(background));
    const std::vector<uint16_t> readings = {static_cast<uint16_t>(background - margin - 2),
                                            static_cast<uint16_t>(background - margin + 2)};
    EXPECT_EQ(learn(model, readings), (std::vector<uint8_t>{1, 0}));
  }
}

// Foreground too close to trust or too low above the floor is not flagged.
TEST(BackgroundModel, FlagsOnlyForegroundThatPassesTheFilter) {
  const std::vector<float> heightPerColumn = slope(4);
  // Height at depth z in column c: z * (0.2 - 0.01 c) - 100, kept from 80 up.
  const ForegroundFilter filter{heightPerColumn.data(), 0.2f, -100.0f, 80.0f, 300};
  BackgroundModel model(4);
  learn(model, {5000, 5000, 5000, 5000}, filter);
  // Heights 150, 90 and 44 mm, and a reading 250 mm from the camera.
  EXPECT_EQ(learn(model, {1250, 1000, 800, 250}, filter), (std::vector<uint8_t>{1, 1, 0, 0}));
}

// A reading hiding the background (someone standing there from the start)
// stays foreground, and the farther surface takes over once it has shown
// itself for framesToReveal frames in a row.
TEST(BackgroundModel, HiddenBackgroundIsRevealedByFartherReadings) {
  BackgroundSettings settings;
  settings.framesToReveal = 3;
  BackgroundModel model(1, settings);
  model.markHiding(0, 2000);
  for (int frame = 0; frame < 100; ++frame) ASSERT_EQ(learn(model, {2010})[0], 1) << frame;
  EXPECT_EQ(learn(model, {4000})[0], 0);
  EXPECT_EQ(learn(model, {2000})[0], 1);  // an interrupted streak starts over
  EXPECT_EQ(learn(model, {4000})[0], 0);
  EXPECT_EQ(learn(model, {4000})[0], 0);
  EXPECT_EQ(model.background(0), 2000);
  EXPECT_EQ(learn(model, {4000})[0], 0);
  EXPECT_EQ(model.background(0), 4000);
  EXPECT_EQ(learn(model, {2000})[0], 1);  // what stands in front of it now is foreground
}

// The same frames through a model with the vector loops of `set` and one with
// the portable loops.
void expectSameResultsAsPortable(InstructionSet set) {
  BackgroundModel vector(kWidth, {}, set);
  BackgroundModel portable(kWidth, {}, InstructionSet::portable);
  ASSERT_EQ(vector.instructionSet(), set);
  const std::vector<float> heightPerColumn = slope(kWidth);
  const ForegroundFilter filter{heightPerColumn.data(), 0.4f, -200.0f, 80.0f, 300};
  std::mt19937 random(7);
  std::uniform_int_distribution<int> kind(0, 9);
  std::normal_distribution<float> noise(0.0f, 30.0f);
  std::uniform_int_distribution<int> anything(0, 65535);
  for (int frame = 0; frame < 300; ++frame) {
    std::vector<uint16_t> row(kWidth);
    for (int i = 0; i < kWidth; ++i) {
      const int k = kind(random);
      const float room = 1000.0f + 60.0f * i;
      row[i] = k == 0   ? 0
               : k == 1 ? static_cast<uint16_t>(anything(random))
               : k == 2 ? static_cast<uint16_t>(room - 800.0f)
                        : static_cast<uint16_t>(room + noise(random));
    }
    if (frame == 100) {
      vector.markHiding(5, 1200);
      portable.markHiding(5, 1200);
    }
    ASSERT_EQ(learn(vector, row, filter), learn(portable, row, filter)) << frame;
    for (size_t pixel = 0; pixel < kWidth; ++pixel) {
      ASSERT_EQ(vector.background(pixel), portable.background(pixel)) << frame << " " << pixel;
    }
  }
}

// The same background and foreground with each vector instruction set this
// processor has (SSE2 and AVX2, or NEON) as with the portable loops, whatever
// the readings (zeros, extremes, noise, people).
TEST(BackgroundModel, SameResultsWithEveryInstructionSet) {
  for (InstructionSet set : vectorInstructionSets()) {
    SCOPED_TRACE(instructionSetName(set));
    expectSameResultsAsPortable(set);
  }
}

}  // namespace
}  // namespace crowdscope::people
