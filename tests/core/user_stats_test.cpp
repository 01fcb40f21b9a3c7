/*
 * Checks UserStats, which gathers the pixels of one user into extremes, sums and a count, from
 * which area and centroid are read. Pixels are fed in scan order, row by row and left to right,
 * since ties between extremes go to the earlier pixel. The first tests feed single pixels through
 * accum; the last one takes accum as the yardstick for accum_run.
 */
#include "core/user_stats.h"

#include "case_name.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <random>
#include <vector>

namespace {

struct Pixel {
  int x, y, z;
};

struct Point {
  int x, y;
  std::int64_t z;
};

void expect_point(const int3d& actual, const Point& expected, const char* which) {
  EXPECT_EQ(actual.x, expected.x) << which;
  EXPECT_EQ(actual.y, expected.y) << which;
  EXPECT_EQ(actual.z, expected.z) << which;
}

// left.x and top.y start one past the last column, 639, and the last row, 479, so the first pixel
// on the map replaces them. right.x and bottom.y start at 0 and give way only to something larger.
TEST(UserStats, FreshAccumulatorIsEmpty) {
  const UserStats stats;
  EXPECT_EQ(stats.area(), 0);
  EXPECT_EQ(stats.left.x, 640);
  EXPECT_EQ(stats.right.x, 0);
  EXPECT_EQ(stats.top.y, 480);
  EXPECT_EQ(stats.bottom.y, 0);
}

struct ExtremesCase {
  const char* name;
  std::vector<Pixel> pixels;  // in scan order
  Point left, right, top, bottom;
};

class UserStatsExtremes : public ::testing::TestWithParam<ExtremesCase> {};

// A later pixel must lie strictly further out to take over. In LowestRowBottomIsLeftmost (4, 5)
// sets the bottom; (10, 5), in the same row, leaves it there but takes the right.
TEST_P(UserStatsExtremes, KeepTheFirstPixelOfEachExtremeInScanOrder) {
  const ExtremesCase& c = GetParam();
  UserStats stats;
  for (const Pixel& p : c.pixels) stats.accum(p.x, p.y, p.z);
  expect_point(stats.left, c.left, "left");
  expect_point(stats.right, c.right, "right");
  expect_point(stats.top, c.top, "top");
  expect_point(stats.bottom, c.bottom, "bottom");
  EXPECT_EQ(stats.area(), static_cast<int>(c.pixels.size()));
}

// Columns and rows that never beat the initial 0 leave right and bottom as
// constructed; their x and y are what the tracking reads.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserStatsExtremes,
    ::testing::Values(
        ExtremesCase{"OnePixel", {{5, 7, 1200}}, {5, 7, 1200}, {5, 7, 1200}, {5, 7, 1200},
                     {5, 7, 1200}},
        ExtremesCase{"LeftTieKeepsUppermost", {{3, 2, 900}, {3, 4, 950}}, {3, 2, 900},
                     {3, 2, 900}, {3, 2, 900}, {3, 4, 950}},
        ExtremesCase{"SameRowTopIsLeftmostRightIsLast", {{4, 2, 800}, {10, 2, 900}},
                     {4, 2, 800}, {10, 2, 900}, {4, 2, 800}, {4, 2, 800}},
        ExtremesCase{"LowestRowBottomIsLeftmost",
                     {{7, 1, 700}, {4, 5, 800}, {10, 5, 900}},
                     {4, 5, 800}, {10, 5, 900}, {7, 1, 700}, {4, 5, 800}},
        ExtremesCase{"AllInColumnZeroKeepsRightAtZero", {{0, 3, 500}, {0, 9, 600}},
                     {0, 3, 500}, {0, 0, 0}, {0, 3, 500}, {0, 9, 600}},
        ExtremesCase{"AllInRowZeroKeepsBottomAtZero", {{6, 0, 500}, {8, 0, 600}},
                     {6, 0, 500}, {8, 0, 600}, {6, 0, 500}, {0, 0, 0}}),
    CaseName());

struct CentroidCase {
  const char* name;
  std::vector<Pixel> pixels;
  float x, y, z;
};

class UserStatsCentroid : public ::testing::TestWithParam<CentroidCase> {};

TEST_P(UserStatsCentroid, IsTheMeanInFloat) {
  const CentroidCase& c = GetParam();
  UserStats stats;
  for (const Pixel& p : c.pixels) stats.accum(p.x, p.y, p.z);
  XnVector3D centroid;
  stats.centroid(&centroid);
  EXPECT_FLOAT_EQ(centroid.X, c.x);
  EXPECT_FLOAT_EQ(centroid.Y, c.y);
  EXPECT_FLOAT_EQ(centroid.Z, c.z);
}

// A depth of 0 counts as a pixel like any other: DepthZeroPullsTowardZero gives (0 + 3000) / 2 =
// 1500.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserStatsCentroid,
    ::testing::Values(CentroidCase{"OnePixel", {{5, 7, 1200}}, 5.0f, 7.0f, 1200.0f},
                      CentroidCase{"HalfColumn", {{0, 4, 1000}, {1, 4, 2000}}, 0.5f, 4.0f, 1500.0f},
                      CentroidCase{"DepthZeroPullsTowardZero", {{2, 2, 0}, {3, 2, 3000}}, 2.5f,
                                   2.0f, 1500.0f}),
    CaseName());

// 307200 x 7000 = 2150400000 is beyond 2147483647, the largest 32-bit signed integer, so the depth
// sum needs 64 bits. Columns 0 to 639 have the mean 319.5, rows 0 to 479 the mean 239.5.
TEST(UserStats, DepthSumOfAFullMapFarAwayDoesNotOverflow) {
  UserStats stats;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) stats.accum(x, y, 7000);
  }
  EXPECT_EQ(stats.sum.z, std::int64_t{307200} * 7000);
  XnVector3D centroid;
  stats.centroid(&centroid);
  EXPECT_FLOAT_EQ(centroid.Z, 7000.0f);
  EXPECT_FLOAT_EQ(centroid.X, 319.5f);
  EXPECT_FLOAT_EQ(centroid.Y, 239.5f);
}

// The scan feeds whole runs of a row; the result must be exactly that of
// feeding the same pixels one by one.
TEST(UserStats, RunGivesTheSameAsItsPixelsOneByOne) {
  // The fixed seed makes a failing trial come back on the next run.
  std::mt19937 random(4);
  std::uniform_int_distribution<int> column(0, 639);
  std::uniform_int_distribution<int> depth(0, 65535);
  std::array<XnDepthPixel, 640> rowDepth{};
  for (int trial = 0; trial < 200; ++trial) {
    UserStats byRun, byPixel;
    // Row 0 after row 3 makes the top move up, and row 7 twice stands for two runs within one row.
    for (int row : {3, 0, 7, 7, 12}) {
      for (XnDepthPixel& d : rowDepth) d = static_cast<XnDepthPixel>(depth(random));
      int first = column(random), last = column(random);
      if (first > last) std::swap(first, last);
      // The run includes its last column, hence last + 1. The sum is at most 640 x 65535 =
      // 41942400, which fits in 32 bits.
      const std::uint32_t depthSum =
          std::accumulate(rowDepth.begin() + first, rowDepth.begin() + last + 1, 0u);
      // first and last are columns of the map, and the pointer is to column 0 of the row, not to
      // the start of the run.
      byRun.accum_run(first, last, row, rowDepth.data(), depthSum);
      for (int x = first; x <= last; ++x) byPixel.accum(x, row, rowDepth[x]);
    }
    // Comparing z as well catches a run that finds the right position but takes the depth of
    // another column.
    for (auto [a, b] : {std::pair{byRun.left, byPixel.left}, {byRun.right, byPixel.right},
                        {byRun.top, byPixel.top}, {byRun.bottom, byPixel.bottom},
                        {byRun.sum, byPixel.sum}}) {
      EXPECT_EQ(a.x, b.x);
      EXPECT_EQ(a.y, b.y);
      EXPECT_EQ(a.z, b.z);
    }
    EXPECT_EQ(byRun.count, byPixel.count);
  }
}

}  // namespace
