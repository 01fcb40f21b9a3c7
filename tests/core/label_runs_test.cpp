#include "core/label_runs.h"
#include "core/user_data.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Rows cut into runs of random lengths (1 up to the whole row) of random
// labels, including runs that come back to the same label after another one,
// over depths from 0 to 65535.
TEST(LabelRuns, EveryRunEndsWhereTheLabelChangesAndSumsItsDepths) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> depth(0, 65535);
  std::uniform_int_distribution<int> labelValue(0, 3);
  for (int maxLength : {1, 3, 8, 9, 17, 40, 640}) {
    std::uniform_int_distribution<int> length(1, maxLength);
    for (int trial = 0; trial < 50; ++trial) {
      std::vector<XnLabel> labels(kMapWidth);
      std::vector<XnDepthPixel> depths(kMapWidth);
      for (int x = 0; x < kMapWidth;) {
        const auto label = static_cast<XnLabel>(labelValue(random) == 3 ? 65535 : labelValue(random));
        for (int n = length(random); n > 0 && x < kMapWidth; --n, ++x) labels[x] = label;
      }
      for (auto& d : depths) d = static_cast<XnDepthPixel>(depth(random));

      for (int first = 0; first < kMapWidth;) {
        int expectedEnd = first;
        std::uint32_t expectedSum = 0;
        while (expectedEnd < kMapWidth && labels[expectedEnd] == labels[first]) {
          expectedSum += depths[expectedEnd++];
        }
        std::uint32_t sum = 0;
        ASSERT_EQ(end_of_user_run(labels.data(), depths.data(), first, &sum), expectedEnd)
            << "run from column " << first;
        ASSERT_EQ(sum, expectedSum) << "run from column " << first;
        ASSERT_EQ(end_of_run(labels.data(), first), expectedEnd) << "run from column " << first;
        first = expectedEnd;
      }
    }
  }
}

// A run reaching the row's end from every start column, so that the row ends
// at every place within a step; the labels and depths past the row (the next
// row's, here of the same label) must not count.
TEST(LabelRuns, RunsReachingTheRowsEndFromEveryColumn) {
  for (int first = 0; first < kMapWidth; ++first) {
    std::vector<XnLabel> labels(kMapWidth + 16, 3);  // the next row begins with the same label
    std::vector<XnDepthPixel> depths(kMapWidth + 16, 65535);
    for (int x = 0; x < first; ++x) labels[x] = 0;
    std::uint32_t sum = 0;
    ASSERT_EQ(end_of_user_run(labels.data(), depths.data(), first, &sum), kMapWidth) << first;
    ASSERT_EQ(sum, static_cast<std::uint32_t>(kMapWidth - first) * 65535u) << first;
    ASSERT_EQ(end_of_run(labels.data(), first), kMapWidth) << first;
  }
}

}  // namespace
