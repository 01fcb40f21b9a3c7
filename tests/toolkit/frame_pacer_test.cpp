/*
 * Checks how ofFramePacer turns a frame rate into an interval and an interval into a wait. The
 * waiting rules are tested with made-up time points given to frameStarted and waitBefore, so the
 * results are exact and nothing sleeps. Only the last test lets paceNextFrame run against the real
 * clock.
 */
#include "ofFramePacer.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;
using Clock = ofFramePacer::Clock;

TEST(FramePacerTest, IntervalIsThousandDividedByRateTruncated) {
  struct Case {
    int rate;
    int intervalMs;
  };
  // 1000 / 15 is 66.67 and becomes 66; 2000 frames a second leave 0. A rate of 0 gives 0 instead
  // of a division by zero, and -5 keeps its sign as -200.
  for (const Case& c : {Case{15, 66}, Case{30, 33}, Case{60, 16}, Case{1, 1000}, Case{2000, 0},
                        Case{0, 0}, Case{-5, -200}}) {
    ofFramePacer pacer;
    pacer.setFrameRate(c.rate);
    EXPECT_EQ(pacer.interval(), milliseconds(c.intervalMs)) << "rate " << c.rate;
  }
}

TEST(FramePacerTest, WaitsForTheRestOfTheIntervalSinceTheLastFrameStart) {
  ofFramePacer pacer;
  pacer.setFrameRate(15);
  const Clock::time_point start{};
  EXPECT_EQ(pacer.waitBefore(start), Clock::duration::zero()) << "the first frame never waits";
  pacer.frameStarted(start);
  // Of the 66 ms interval 20 have passed, so 46 remain. From 66 on the wait is zero, never
  // negative.
  EXPECT_EQ(pacer.waitBefore(start + milliseconds(20)), milliseconds(46));
  EXPECT_EQ(pacer.waitBefore(start + milliseconds(66)), Clock::duration::zero());
  EXPECT_EQ(pacer.waitBefore(start + milliseconds(500)), Clock::duration::zero())
      << "a late frame starts at once and is not made up for";
}

TEST(FramePacerTest, ZeroOrNegativeRateNeverWaits) {
  for (const int rate : {0, -1, -30}) {
    ofFramePacer pacer;
    pacer.setFrameRate(rate);
    pacer.frameStarted(Clock::time_point{});
    EXPECT_EQ(pacer.waitBefore(Clock::time_point{}), Clock::duration::zero()) << "rate " << rate;
  }
}

TEST(FramePacerTest, PacedFramesStartAtLeastOneIntervalApart) {
  ofFramePacer pacer;
  pacer.setFrameRate(50);
  const Clock::time_point beforeFirst = Clock::now();
  pacer.paceNextFrame();
  pacer.paceNextFrame();
  // The first call does not wait and the second waits out 1000 / 50 = 20 ms. Only the lower bound
  // is checked, since a busy machine may take longer.
  EXPECT_GE(Clock::now() - beforeFirst, milliseconds(20));
}

}  // namespace
