#include "background_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace crowdscope::people {
namespace {

constexpr int kWidth = 64;
const std::vector<float> kLevel(kWidth, 0.0f);
const ForegroundFilter kEverything{kLevel.data(), 0.0f, 0.0f, -1e30f, 0};

// One row of readings through the model; the foreground flags it gives.
std::vector<ForegroundFlag> learn(BackgroundModel& model, const std::vector<uint16_t>& row,
                           const ForegroundFilter& filter = kEverything) {
  std::vector<ForegroundFlag> foreground(row.size(), 9);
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
    EXPECT_EQ(learn(model, readings), (std::vector<ForegroundFlag>{1, 0}));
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
  EXPECT_EQ(learn(model, {1250, 1000, 800, 250}, filter), (std::vector<ForegroundFlag>{1, 1, 0, 0}));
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

// A pixel that has had no reading for a while has nothing behind it (a wall
// beyond the range, glass, a doorway): whoever is seen there first is in front
// of it, however long they stand. Until then a first reading is the background.
TEST(BackgroundModel, WhoeverAppearsWhereThereWasNoReadingIsForeground) {
  const BackgroundSettings settings;
  for (const int zeros : {0, settings.framesWithoutReading - 1, int{settings.framesWithoutReading}}) {
    SCOPED_TRACE(zeros);
    BackgroundModel model(1, settings);
    for (int frame = 0; frame < zeros; ++frame) ASSERT_EQ(learn(model, {0})[0], 0);
    const bool nothingBehind = zeros >= settings.framesWithoutReading;
    for (int frame = 0; frame < 300; ++frame) {
      ASSERT_EQ(learn(model, {6500})[0], nothingBehind) << frame;
    }
  }
}

// A background that stops giving readings (a door opened onto what lies
// beyond the range) is taken back when it reads again; what shows farther, or
// nearer, is foreground. So is anything where someone stood from the start in
// front of nothing, once they have gone.
TEST(BackgroundModel, WhereTheBackgroundVanishedOnlyItsOwnDepthIsBackground) {
  const BackgroundSettings settings;
  BackgroundModel model(3, settings);
  model.markHiding(2, 2500);
  learn(model, {3000, 3000, 2500});
  for (int frame = 0; frame < settings.framesWithoutReading; ++frame) learn(model, {0, 0, 0});
  EXPECT_EQ(learn(model, {5000, 2000, 2500}), (std::vector<ForegroundFlag>{1, 1, 1}));
  EXPECT_EQ(learn(model, {5000, 2000, 2500}), (std::vector<ForegroundFlag>{1, 1, 1}));
  EXPECT_EQ(model.background(0), 3000);
  EXPECT_EQ(model.background(2), BackgroundModel::kNothing);
  EXPECT_EQ(learn(model, {3000, 3000, 2500}), (std::vector<ForegroundFlag>{0, 0, 1}));
  // Back in place, the background is revealed by farther readings as usual.
  for (int frame = 0; frame < settings.framesToReveal; ++frame) learn(model, {5000, 3000, 2500});
  EXPECT_EQ(model.background(0), 5000);
}

// Readings of a structured-light sensor: disparity steps of 1/8 pixel with a
// Gaussian error of 0.55 steps, as the simulated camera gives them.
uint16_t reading(float depth, std::mt19937& random) {
  std::normal_distribution<float> noise(0.0f, 0.55f);
  const float stepsAtOneMetre = 0.075f * 575.8f * 8.0f;
  const float steps = std::floor(stepsAtOneMetre / (depth / 1000.0f) + noise(random) + 0.5f);
  return static_cast<uint16_t>(stepsAtOneMetre * 1000.0f / steps + 0.5f);
}

// 9 m away the noise is as large as a body is deep: someone standing with
// their front 0.37 m before the wall reads clearly in front of it only 18 % of
// the time and a little in front 64 % (the wall itself 2 %). Held by a user,
// they stay foreground in the frames they read in front, and the wall stays
// the background; the wall's own noise is not foreground.
TEST(BackgroundModel, SomeoneStandingFarBeforeAWallStaysForeground) {
  const float wall = 9000.0f;
  std::mt19937 random(11);
  BackgroundModel model(2);
  for (int frame = 0; frame < 30; ++frame) learn(model, {reading(wall, random), reading(wall, random)});
  int personFrames = 0;
  int noiseFrames = 0;
  for (int frame = 0; frame < 900; ++frame) {
    const std::vector<ForegroundFlag> flags = learn(model, {reading(wall - 370.0f, random), reading(wall, random)});
    if (flags[0] != 0) model.markOwned(0, 1);
    personFrames += flags[0];
    noiseFrames += flags[1];
  }
  EXPECT_GT(personFrames, 0.75 * 900);
  EXPECT_LT(noiseFrames, 0.01 * 900);
  EXPECT_NEAR(model.background(0), wall, 200.0f);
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
      // Stretches without readings, long enough for nothing to lie behind.
      if (i % 3 == 0 && frame % 100 >= 50 && frame % 100 < 50 + 2 * i % 40) row[i] = 0;
    }
    if (frame == 100) {
      vector.markHiding(5, 1200);
      portable.markHiding(5, 1200);
    }
    if (frame % 7 == 0) {
      vector.markOwned(8, 24);
      portable.markOwned(8, 24);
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
