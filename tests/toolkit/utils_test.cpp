/*
 * Compares the toolkit's number formatting and its data path rule with fixed strings.
 */
#include "ofUtils.h"

#include <gtest/gtest.h>

namespace {

TEST(ToStringTest, DecimalWithoutPadding) {
  EXPECT_EQ(ofToString(1), "1");
  EXPECT_EQ(ofToString(16), "16");
  EXPECT_EQ(ofToString(-7), "-7");
}

TEST(DataPathTest, RelativeNamesGoUnderTheRootAbsoluteOnesStay) {
  // The root's "../" steps are expected in the results as given, not resolved.
  ofSetDataPathRoot("../../../data/");
  EXPECT_EQ(ofToDataPath("frabk.ttf"), "../../../data/frabk.ttf");
  EXPECT_EQ(ofToDataPath("fonts/a.ttf"), "../../../data/fonts/a.ttf");
  EXPECT_EQ(ofToDataPath("/usr/share/fonts/a.ttf"), "/usr/share/fonts/a.ttf");
}

}  // namespace
