/*
 * Checks measure_users against a plain reference that passes each labelled pixel through
 * UserStats::accum. Both start from fresh statistics on the same maps, and extremes, sums and
 * counts must agree exactly for each user. The maps are random runs of labels, plus cases where
 * users lie on the borders or fill the map.
 */
#include "core/user_tracking.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct Maps {
  std::vector<XnLabel> labels = std::vector<XnLabel>(kMapPixels, 0);
  std::vector<XnDepthPixel> depth = std::vector<XnDepthPixel>(kMapPixels, 0);
};

// The reference: every pixel through accum, in scan order.
void measure_pixel_by_pixel(const Maps& maps, UserStats (&stats)[kMaxUsers]) {
  for (int row = 0; row < kMapHeight; ++row) {
    for (int column = 0; column < kMapWidth; ++column) {
      const int i = row * kMapWidth + column;
      // User k is kept at index k - 1; label 0 and labels above kMaxUsers belong to no user and
      // are skipped.
      if (maps.labels[i] >= 1 && maps.labels[i] <= kMaxUsers) {
        stats[maps.labels[i] - 1].accum(column, row, maps.depth[i]);
      }
    }
  }
}

// Comparing all three coordinates also catches a tie settled differently, such as another pixel in
// the same leftmost column.
void expect_same_point(const int3d& actual, const int3d& expected, int user, const char* which) {
  EXPECT_EQ(actual.x, expected.x) << "user " << user << " " << which;
  EXPECT_EQ(actual.y, expected.y) << "user " << user << " " << which;
  EXPECT_EQ(actual.z, expected.z) << "user " << user << " " << which;
}

void expect_same_as_pixel_by_pixel(const Maps& maps) {
  UserStats measured[kMaxUsers], expected[kMaxUsers];
  // The callback does nothing, as only the statistics are compared.
  measure_users(FrameMaps{maps.depth.data(), maps.labels.data()}, measured, [](int, XnLabel) {});
  measure_pixel_by_pixel(maps, expected);
  for (int k = 0; k < kMaxUsers; ++k) {
    expect_same_point(measured[k].left, expected[k].left, k + 1, "left");
    expect_same_point(measured[k].right, expected[k].right, k + 1, "right");
    expect_same_point(measured[k].top, expected[k].top, k + 1, "top");
    expect_same_point(measured[k].bottom, expected[k].bottom, k + 1, "bottom");
    expect_same_point(measured[k].sum, expected[k].sum, k + 1, "sum");
    EXPECT_EQ(measured[k].count, expected[k].count) << "user " << k + 1;
  }
}

// Runs of random lengths up to maxLength of labels 0 to 17 and 65535, across
// row ends, over random depths from 0 to 65535.
Maps random_runs(unsigned seed, int maxLength) {
  std::mt19937 random(seed);
  // The draw 18 stands for label 65535, so the largest label value turns up as often as the
  // others.
  std::uniform_int_distribution<int> label(0, 18), length(1, maxLength), depth(0, 65535);
  Maps maps;
  for (int i = 0; i < kMapPixels;) {
    const int value = label(random);
    const auto run = static_cast<XnLabel>(value == 18 ? 65535 : value);
    for (int n = length(random); n > 0 && i < kMapPixels; --n, ++i) maps.labels[i] = run;
  }
  for (auto& d : maps.depth) d = static_cast<XnDepthPixel>(depth(random));
  return maps;
}

TEST(MeasureUsers, GivesTheSameAsEveryPixelThroughAccumInScanOrder) {
  // The length doubles as the seed, so each map differs from the others but is the same on every
  // run.
  for (int maxLength : {1, 2, 7, 16, 33, 200, 2000}) {
    SCOPED_TRACE(maxLength);
    expect_same_as_pixel_by_pixel(random_runs(static_cast<unsigned>(maxLength), maxLength));
  }
}

TEST(MeasureUsers, UsersOnTheMapsEdgesAndEverywhere) {
  Maps edges = random_runs(3, 50);
  for (int row = 0; row < kMapHeight; ++row) {
    edges.labels[row * kMapWidth] = 5;
    edges.labels[row * kMapWidth + kMapWidth - 1] = 16;
  }
  // Done after the sides, so the two top corners belong to user 1 and not to 5 or 16.
  for (int column = 0; column < kMapWidth; ++column) edges.labels[column] = 1;
  expect_same_as_pixel_by_pixel(edges);

  // One user with the largest depth in every pixel gives the largest count and depth sum a map can
  // produce.
  Maps everywhere;
  for (int i = 0; i < kMapPixels; ++i) {
    everywhere.labels[i] = 16;
    everywhere.depth[i] = 65535;
  }
  expect_same_as_pixel_by_pixel(everywhere);
}

}  // namespace
