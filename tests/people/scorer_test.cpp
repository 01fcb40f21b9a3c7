#include "scorer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace crowdscope::evaluate {
namespace {

constexpr int kWidth = 8;
constexpr int kHeight = 1;
const FloorPlane kFloor{{0, 1, 0}, {0, -2000, 0}};

// Person 1 shows in the left half of a one-row picture: four pixels.
const std::vector<uint16_t> kPersonOnTheLeft{1, 1, 1, 1, 0, 0, 0, 0};
const std::vector<PersonInView> kWholeAndUnhidden{{1, 4, true}};

std::vector<uint16_t> labels(uint16_t left, uint16_t right) {
  return {left, left, left, left, right, right, right, right};
}

Scorer tinyScorer() { return Scorer(kWidth, kHeight, ScorerSettings{2, 0.3, 1, 0.5}); }

TEST(Scorer, CountsMatchesSwitchesMissesAndFalseUsers) {
  Scorer scorer = tinyScorer();
  const std::vector<uint16_t>& person = kPersonOnTheLeft;
  scorer.addFrame(labels(5, 0).data(), person.data(), kWholeAndUnhidden, kFloor, true, &kFloor);  // match
  scorer.addFrame(labels(6, 0).data(), person.data(), kWholeAndUnhidden, kFloor, true, &kFloor);  // switch
  scorer.addFrame(labels(0, 7).data(), person.data(), kWholeAndUnhidden, kFloor, true, &kFloor);  // miss, false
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

// One frame of the person on the left, as the truth describes them.
struct Sight {
  bool whole;           // the body lies wholly inside the picture
  uint32_t silhouette;  // of which the picture shows `pixels`
  bool labelled;
  uint16_t pixels = 4;  // from the left; fewer than two are too few to be found
};

struct DelayCase {
  const char* name;
  std::vector<Sight> frames;
  int framesToLabel;
  int neverLabelled;
};

class LabellingDelay : public ::testing::TestWithParam<DelayCase> {};

TEST_P(LabellingDelay, CountsFromFullyEntering) {
  Scorer scorer = tinyScorer();
  for (const Sight& sight : GetParam().frames) {
    std::vector<uint16_t> personIds(kWidth, 0);
    std::fill(personIds.begin(), personIds.begin() + sight.pixels, 1);
    const std::vector<PersonInView> people{{1, sight.silhouette, sight.whole}};
    scorer.addFrame(labels(sight.labelled ? 3 : 0, 0).data(), personIds.data(), people, kFloor, true,
                    &kFloor);
  }
  const Report report = scorer.report();
  EXPECT_EQ(report.maxFramesToLabel, GetParam().framesToLabel);
  EXPECT_EQ(report.peopleNeverLabelled, GetParam().neverLabelled);
  // Whether or not the clock runs, every frame unlabelled is a miss.
  uint64_t unlabelled = 0;
  for (const Sight& sight : GetParam().frames) unlabelled += !sight.labelled && sight.pixels >= 2;
  EXPECT_EQ(report.misses, unlabelled);
}

INSTANTIATE_TEST_SUITE_P(
    Scorer, LabellingDelay,
    ::testing::Values(
        DelayCase{"WholeFromTheStart", {{true, 4, false}, {true, 4, false}, {true, 4, true}}, 2, 0},
        DelayCase{"CutByThePictureEdgeFirst",
                  {{false, 4, false}, {false, 4, false}, {true, 4, false}, {true, 4, true}}, 1, 0},
        // Four of ten pixels show, then four of eight: half the body.
        DelayCase{"HiddenBySomeoneFirst", {{true, 10, false}, {true, 8, false}, {true, 8, true}}, 1, 0},
        // A whole body showing too little to be found has not yet entered.
        DelayCase{"TooSmallToBeFoundFirst", {{true, 1, false, 1}, {true, 4, false}, {true, 4, true}}, 1, 0},
        // Hidden again to a speck after entering: that frame is not counted.
        DelayCase{"HiddenAgainBeforeLabelled",
                  {{true, 4, false}, {true, 4, false, 1}, {true, 4, true}}, 1, 0},
        DelayCase{"LabelledBeforeFullyEntering", {{false, 4, true}, {true, 4, true}}, 0, 0},
        DelayCase{"NeverFullyEntering", {{false, 4, false}, {true, 9, false}, {false, 4, true}}, 0, 0},
        DelayCase{"EnteredButNeverLabelled", {{false, 4, false}, {true, 4, false}}, 0, 1}),
    [](const ::testing::TestParamInfo<DelayCase>& delay) { return std::string(delay.param.name); });

TEST(Scorer, MeasuresTheReportedFloorAgainstTheTruth) {
  Scorer scorer = tinyScorer();
  const std::vector<uint16_t> nobody(kWidth, 0);
  // One degree off, 10 mm lower under the camera.
  const float angle = 1.0f * 3.14159265f / 180.0f;
  const FloorPlane tilted{{std::sin(angle), std::cos(angle), 0}, {0, -2010 / std::cos(angle), 0}};
  scorer.addFrame(nobody.data(), nobody.data(), {}, kFloor, true, &tilted);
  scorer.addFrame(nobody.data(), nobody.data(), {}, kFloor, true, nullptr);
  scorer.addFrame(nobody.data(), nobody.data(), {}, kFloor, false, &kFloor);
  const Report report = scorer.report();
  EXPECT_NEAR(report.maxFloorAngle, 1.0, 1e-3);
  EXPECT_NEAR(report.maxFloorOffset, 10.0, 0.1);
  EXPECT_EQ(report.floorMissedFrames, 1u);
  EXPECT_EQ(report.floorFalseFrames, 1u);
  EXPECT_DOUBLE_EQ(report.mota(), 1.0);
}

}  // namespace
}  // namespace crowdscope::evaluate
