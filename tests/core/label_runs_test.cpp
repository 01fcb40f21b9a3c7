#include "core/label_runs.h"
#include "core/user_data.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Rows cut into runs of random lengths (1 up to the whole row) of random
// labels, including runs that come back to the same label after another one.
TEST(LabelRuns, EveryRunEndsWhereTheLabelChangesAndSumsItsDepths) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> depth(0, 65535);
  std::uniform_int_distribution<int> labelValue(0, 3);
  for (int maxLength : {1, 3, 9, 17, 40, 640}) {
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
        const int end = end_of_run(labels.data(), first);
        ASSERT_EQ(end, expectedEnd) << "run from column " << first;
        ASSERT_EQ(sum_depths(depths.data(), first, end), expectedSum) << "run from column " << first;
        first = end;
      }
    }
  }
}

TEST(LabelRuns, AWholeRowOfTheDeepestDepthIsOneRun) {
  const std::vector<XnLabel> labels(kMapWidth, 1);
  const std::vector<XnDepthPixel> depths(kMapWidth, 65535);
  EXPECT_EQ(end_of_run(labels.data(), 0), kMapWidth);
  EXPECT_EQ(sum_depths(depths.data(), 0, kMapWidth), 640u * 65535u);
}

}  // namespace
