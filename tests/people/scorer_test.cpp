#include "scorer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace crowdscope::evaluate {
namespace {

constexpr int kWidth = 8;
constexpr int kHeight = 1;
const FloorPlane kFloor{{0, 1, 0}, {0, -2000, 0}};

// Person 1 shows in the left half of a one-row picture.
const std::vector<uint16_t> kPersonOnTheLeft{1, 1, 1, 1, 0, 0, 0, 0};

std::vector<uint16_t> labels(uint16_t left, uint16_t right) {
  return {left, left, left, left, right, right, right, right};
}

Scorer tinyScorer() { return Scorer(kWidth, kHeight, ScorerSettings{2, 0.3, 1}); }

TEST(Scorer, CountsMatchesSwitchesMissesAndFalseUsers) {
  Scorer scorer = tinyScorer();
  scorer.addFrame(labels(5, 0).data(), kPersonOnTheLeft.data(), kFloor, true, &kFloor);  // match
  scorer.addFrame(labels(6, 0).data(), kPersonOnTheLeft.data(), kFloor, true, &kFloor);  // switch
  scorer.addFrame(labels(0, 7).data(), kPersonOnTheLeft.data(), kFloor, true, &kFloor);  // miss, false
  const Report report = scorer.report();
  EXPECT_EQ(report.frames, 3u);
  EXPECT_EQ(report.truthPeople, 3u);
  EXPECT_EQ(report.matches, 2u);
  EXPECT_EQ(report.switches, 1u);
  EXPECT_EQ(report.misses, 1u);
  EXPECT_EQ(report.falseUsers, 1u);
  EXPECT_DOUBLE_EQ(report.mota(), 0.0);
  EXPECT_EQ(report.maxFramesToLabel, 0);
}

TEST(Scorer, CountsTheFramesBeforeAPersonIsFirstLabelled) {
  Scorer scorer = tinyScorer();
  scorer.addFrame(labels(0, 0).data(), kPersonOnTheLeft.data(), kFloor, true, &kFloor);
  scorer.addFrame(labels(0, 0).data(), kPersonOnTheLeft.data(), kFloor, true, &kFloor);
  scorer.addFrame(labels(3, 0).data(), kPersonOnTheLeft.data(), kFloor, true, &kFloor);
  EXPECT_EQ(scorer.report().maxFramesToLabel, 2);
  EXPECT_EQ(scorer.report().peopleNeverLabelled, 0);
}

TEST(Scorer, MeasuresTheReportedFloorAgainstTheTruth) {
  Scorer scorer = tinyScorer();
  const std::vector<uint16_t> nobody(kWidth, 0);
  // One degree off, 10 mm lower under the camera.
  const float angle = 1.0f * 3.14159265f / 180.0f;
  const FloorPlane tilted{{std::sin(angle), std::cos(angle), 0}, {0, -2010 / std::cos(angle), 0}};
  scorer.addFrame(nobody.data(), nobody.data(), kFloor, true, &tilted);
  scorer.addFrame(nobody.data(), nobody.data(), kFloor, true, nullptr);
  scorer.addFrame(nobody.data(), nobody.data(), kFloor, false, &kFloor);
  const Report report = scorer.report();
  EXPECT_NEAR(report.maxFloorAngle, 1.0, 1e-3);
  EXPECT_NEAR(report.maxFloorOffset, 10.0, 0.1);
  EXPECT_EQ(report.floorMissedFrames, 1u);
  EXPECT_EQ(report.floorFalseFrames, 1u);
  EXPECT_DOUBLE_EQ(report.mota(), 1.0);
}

}  // namespace
}  // namespace crowdscope::evaluate
