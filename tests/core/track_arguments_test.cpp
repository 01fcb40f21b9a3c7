/*
 * Checks the numbers make_track_arguments derives from one user's record, floor position and pixel
 * count. Each reach is the distance in pixels from the centroid to an edge of the extent, times
 * the centroid depth; the size is that depth times the square root of the area. One parameterized
 * test runs the cases and compares the fields of the result one by one.
 */
#include "core/message_target.h"

#include "case_name.h"

#include <gtest/gtest.h>

namespace {

UserData user(int cx, int cy, int cz, int left, int right, int top, int bottom) {
  UserData data;
  data.present = true;
  data.cx = cx;
  data.cy = cy;
  data.cz = cz;
  data.left = left;
  data.right = right;
  data.top = top;
  data.bottom = bottom;
  return data;
}

struct TrackCase {
  const char* name;
  UserData data;
  XnVector3D floorPosition;
  int area;
  TrackArguments expected;
};

class TrackArithmetic : public ::testing::TestWithParam<TrackCase> {};

TEST_P(TrackArithmetic, ScalesTheExtentsByTheCentroidDepth) {
  const TrackCase& c = GetParam();
  const TrackArguments track = make_track_arguments(7, c.data, c.floorPosition, c.area);
  EXPECT_EQ(track.id, 7);
  EXPECT_FLOAT_EQ(track.floorX, c.expected.floorX);
  EXPECT_FLOAT_EQ(track.floorZ, c.expected.floorZ);
  EXPECT_EQ(track.leftReach, c.expected.leftReach);
  EXPECT_EQ(track.rightReach, c.expected.rightReach);
  EXPECT_EQ(track.upReach, c.expected.upReach);
  EXPECT_EQ(track.downReach, c.expected.downReach);
  EXPECT_EQ(track.size, c.expected.size);
}

// In WorkedExample leftReach is (320 - 300) x 2000 = 40000, downReach (400 - 240) x 2000 = 320000
// and size 2000 x sqrt(10000) = 200000. The Y of the floor position has no counterpart in the
// result.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrackArithmetic,
    ::testing::Values(
        TrackCase{"WorkedExample", user(320, 240, 2000, 300, 340, 140, 400), {200, 0, 2500},
                  10000, {7, 200, 2500, 40000, 40000, 200000, 320000, 200000}},
        // 1999 x 1.41421... = 2827.0...: truncated, not rounded.
        TrackCase{"SizeIsTruncatedSquareRoot", user(10, 10, 1999, 10, 10, 10, 10), {0, 0, 0}, 2,
                  {7, 0, 0, 0, 0, 0, 0, 2827}},
        TrackCase{"SinglePixelHasNoReach", user(5, 7, 1200, 5, 5, 7, 7), {-350.5f, 12, 900}, 1,
                  {7, -350.5f, 900, 0, 0, 0, 0, 1200}},
        // 639 x 33333 = 21299787 exactly, but the float product is 21299788.
        TrackCase{"ReachProductInFloat", user(639, 0, 33333, 0, 639, 0, 479), {0, 0, 0}, 3,
                  {7, 0, 0, 21299788, 0, 0, 15966507, 57734}}),
    CaseName());

}  // namespace
