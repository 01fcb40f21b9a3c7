#include "scorer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace crowdscope::evaluate {
namespace {

constexpr int kWidth = 8;
const FloorPlane kFloor{{0, 1, 0}, {0, -2000, 0}};

// Pictures of one row, a character a pixel: a digit is that label or person,
// '.' is 0, 'A' 17.
std::vector<uint16_t> row(const std::string& pixels) {
  std::vector<uint16_t> values;
  for (char c : pixels) values.push_back(c == '.' ? 0 : uint16_t(c - '0'));
  return values;
}

TruthFrame truthOf(const std::string& people, uint32_t floorPixels = 0) {
  TruthFrame truth;
  truth.floor = kFloor;
  truth.floorPixels = floorPixels;
  truth.personIds = row(people);
  return truth;
}

// Found from two pixels; the wait for a first label counts from three.
ScorerSettings tinySettings() {
  ScorerSettings settings;
  settings.minTruthPixels = 2;
  settings.minEnteredPixels = 3;
  settings.minLabelPixels = 1;
  return settings;
}

struct Frame {
  const char* people;
  const char* labels;
};

Report score(const std::vector<Frame>& frames) {
  Scorer scorer(kWidth, 1, tinySettings());
  for (const Frame& frame : frames) scorer.addFrame(row(frame.labels).data(), truthOf(frame.people), nullptr);
  return scorer.report();
}

TEST(Scorer, CountsMatchesMissesAndFalseUsers) {
  const Report report = score({{"1111....", "5555...."},    // a match
                               {"1111....", "....7777"},    // a miss and a false user
                               {"1.......", "5......."},    // too small to be found: neither
                               {"11......", "........"},    // just big enough: a miss
                               {"1111....", "AAAA...."}});  // a label the trackers ignore: a miss
  EXPECT_EQ(report.frames, 5u);
  EXPECT_EQ(report.truthPeople, 4u);
  EXPECT_EQ(report.matches, 1u);
  EXPECT_EQ(report.misses, 3u);
  EXPECT_EQ(report.falseUsers, 1u);
  EXPECT_EQ(report.switches, 0u);
  EXPECT_EQ(report.maxPeopleInView, 1);
  EXPECT_DOUBLE_EQ(report.mota(), 0.0);
}

struct SwitchCase {
  const char* name;
  std::vector<Frame> frames;
  uint64_t switches;
};

class IdentitySwitches : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(IdentitySwitches, AreWhatTheReceiverSees) {
  EXPECT_EQ(score(GetParam().frames).switches, GetParam().switches);
}

INSTANTIATE_TEST_SUITE_P(
    Scorer, IdentitySwitches,
    ::testing::Values(
        SwitchCase{"NewLabelForTheSamePerson", {{"1111....", "5555...."}, {"1111....", "6666...."}}, 1},
        // Hidden, then back under another label: the receiver sees a stranger.
        SwitchCase{"AnotherLabelAfterAGap",
                   {{"1111....", "5555...."}, {"........", "........"}, {"1111....", "6666...."}}, 1},
        // The label goes straight on from one person to the next: no "/death".
        SwitchCase{"LabelHandedFromLeavingToArriving", {{"1111....", "5555...."}, {"....2222", "....5555"}}, 1},
        SwitchCase{"LabelHandedOnWhileTheFirstStays", {{"1111....", "5555...."}, {"1111....", "5555...."},
                                                       {"11112222", "....5555"}}, 1},
        // Kept on the map in between, unmatched: still no "/death".
        SwitchCase{"LabelHandedOnAfterShowingNobody",
                   {{"1111....", "5555...."}, {"........", "55......"}, {"....2222", "....5555"}}, 1},
        // One frame without the label is a "/death" and a "/birth".
        SwitchCase{"LabelFreeForAFrameFirst",
                   {{"1111....", "5555...."}, {"........", "........"}, {"....2222", "....5555"}}, 0},
        // Each of the two is one switch, not one as a person and one as a label.
        SwitchCase{"TwoPeopleSwapLabels", {{"11112222", "55556666"}, {"11112222", "66665555"}}, 2}),
    [](const ::testing::TestParamInfo<SwitchCase>& c) { return std::string(c.param.name); });

struct DelayCase {
  const char* name;
  std::vector<Frame> frames;
  int framesToLabel;
  int framesToLabelAtStart;
  int neverLabelled;
};

class LabellingDelay : public ::testing::TestWithParam<DelayCase> {};

TEST_P(LabellingDelay, CountsFromShowingEnough) {
  const Report report = score(GetParam().frames);
  EXPECT_EQ(report.maxFramesToLabel, GetParam().framesToLabel);
  EXPECT_EQ(report.maxFramesToLabelAtStart, GetParam().framesToLabelAtStart);
  EXPECT_EQ(report.peopleNeverLabelled, GetParam().neverLabelled);
}

INSTANTIATE_TEST_SUITE_P(
    Scorer, LabellingDelay,
    ::testing::Values(
        DelayCase{"Entering", {{"........", "........"}, {"111.....", "........"}, {"111.....", "........"},
                               {"111.....", "555....."}}, 2, 0, 0},
        // Found but not yet showing enough: missed, yet the clock waits.
        DelayCase{"ShowingTooLittleFirst", {{"........", "........"}, {"11......", "........"},
                                            {"111.....", "........"}, {"111.....", "555....."}}, 1, 0, 0},
        // Hidden again to a speck after entering: that frame is not counted.
        DelayCase{"HiddenAgainBeforeLabelled", {{"........", "........"}, {"111.....", "........"},
                                                {"1.......", "........"}, {"111.....", "555....."}}, 1, 0, 0},
        DelayCase{"LabelledBeforeShowingEnough", {{"........", "........"}, {"11......", "55......"},
                                                  {"111.....", "555....."}}, 0, 0, 0},
        // There when tracking started, partly hidden at first.
        DelayCase{"AtTheStart", {{"11......", "........"}, {"111.....", "........"}, {"111.....", "........"},
                                 {"111.....", "555....."}}, 0, 2, 0},
        DelayCase{"NeverLabelled", {{"........", "........"}, {"111.....", "........"}}, 0, 0, 1},
        DelayCase{"NeverShowingEnough", {{"........", "........"}, {"11......", "........"}}, 0, 0, 0}),
    [](const ::testing::TestParamInfo<DelayCase>& c) { return std::string(c.param.name); });

TEST(Scorer, TellsFalseUsersOnMovedObjectsFromNoise) {
  Scorer scorer(kWidth, 1, tinySettings());
  TruthFrame truth = truthOf("........");
  truth.objectIds = row("1111....");
  // Label 5 lies on the moved object, label 6 beside it; then label 6 overlaps
  // it by one pixel of five.
  const FrameFaults& faults = scorer.addFrame(row("55556666").data(), truth, nullptr);
  ASSERT_EQ(faults.falseUsers.size(), 2u);
  EXPECT_TRUE(faults.falseUsers[0].onMovedObject);
  EXPECT_FALSE(faults.falseUsers[1].onMovedObject);
  scorer.addFrame(row("...66666").data(), truth, nullptr);
  EXPECT_EQ(scorer.report().falseUsers, 3u);
  EXPECT_EQ(scorer.report().falseUsersOnMovedObjects, 1u);
}

FloorPlane tiltedBy(double degrees, double lowerMm) {
  const double a = degrees * M_PI / 180;
  return {{std::sin(a), std::cos(a), 0}, {0, -(2000 + lowerMm) / std::cos(a), 0}};
}

struct FloorCase {
  const char* name;
  uint32_t floorPixels;  // of eight
  bool reported;
  FloorPlane floor;
  FrameFaults::Floor fault;
};

class FloorScoring : public ::testing::TestWithParam<FloorCase> {};

TEST_P(FloorScoring, JudgesTheReportedFloor) {
  ScorerSettings settings = tinySettings();
  settings.minFloorShare = 0.5;
  Scorer scorer(kWidth, 1, settings);
  const FloorCase& c = GetParam();
  const FrameFaults& faults =
      scorer.addFrame(row("........").data(), truthOf("........", c.floorPixels), c.reported ? &c.floor : nullptr);
  EXPECT_EQ(faults.floor, c.fault);
  EXPECT_EQ(scorer.report().floorFailures(), c.fault == FrameFaults::Floor::fine ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Scorer, FloorScoring,
    ::testing::Values(FloorCase{"Found", 4, true, tiltedBy(0.4, -19), FrameFaults::Floor::fine},
                      FloorCase{"Missed", 4, false, kFloor, FrameFaults::Floor::missed},
                      FloorCase{"TooLittleShowsToBeRequired", 3, false, kFloor, FrameFaults::Floor::fine},
                      FloorCase{"TooLittleShowsButJudged", 3, true, tiltedBy(0, 21), FrameFaults::Floor::off},
                      FloorCase{"Tilted", 8, true, tiltedBy(0.6, 0), FrameFaults::Floor::off},
                      FloorCase{"ReportedWithNoneInView", 0, true, kFloor,
                                FrameFaults::Floor::reportedWithoutFloor},
                      FloorCase{"NoneInView", 0, false, kFloor, FrameFaults::Floor::fine}),
    [](const ::testing::TestParamInfo<FloorCase>& c) { return std::string(c.param.name); });

TEST(Scorer, MeasuresTheFloorError) {
  Scorer scorer(kWidth, 1, tinySettings());
  const FloorPlane tilted = tiltedBy(1.0, 10);
  scorer.addFrame(row("........").data(), truthOf("........", 8), &tilted);
  scorer.addFrame(row("........").data(), truthOf("........", 8), &kFloor);
  const Report report = scorer.report();
  EXPECT_NEAR(report.maxFloorAngle, 1.0, 1e-6);
  EXPECT_NEAR(report.maxFloorOffset, 10.0, 1e-6);
  EXPECT_NEAR(report.meanFloorAngle, 0.5, 1e-6);
  EXPECT_EQ(report.floorFrames, 2u);
  EXPECT_DOUBLE_EQ(report.mota(), 1.0);
}

}  // namespace
}  // namespace crowdscope::evaluate
