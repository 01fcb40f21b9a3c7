/*
 * Checks the arithmetic behind the window's picture: greys for depths and labels, user colours,
 * the order of the view modes and the window scale. The depth tests first pin down single values
 * of depth_grey, then expect the same greys from fill_depth_picture over a whole map.
 */
#include "depth_view.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <vector>

#include "core/user_data.h"

namespace {

// The grey is depth x 255 / maximum, truncated: 5000 x 255 / 10000 = 127.5 gives 127. The product
// can reach 65535 x 255 = 16711425, more than 16 bits hold.
TEST(DepthGreyTest, ScalesDepthToTheDeviceMaximum) {
  struct Case {
    XnDepthPixel depth;
    XnUInt16 maxDepth;
    int grey;
  };
  for (const Case& c : {Case{0, 10000, 0}, Case{10000, 10000, 255}, Case{5000, 10000, 127},
                        Case{1, 10000, 0}, Case{65535, 65535, 255}, Case{40, 255, 40}}) {
    EXPECT_EQ(depth_grey(c.depth, c.maxDepth), c.grey) << c.depth << " of " << c.maxDepth;
  }
}

TEST(DepthGreyTest, BeyondTheMaximumIsWhiteNotWrapped) {
  // 20000 x 255 / 10000 = 510 would keep only its low byte, 254, and 10100
  // would give 1: far pixels would turn black.
  EXPECT_EQ(depth_grey(10100, 10000), 255);
  EXPECT_EQ(depth_grey(20000, 10000), 255);
  EXPECT_EQ(depth_grey(65535, 1), 255);
}

// Depths above 0 lie beyond a maximum of 0, yet they come out black, not white as in the test
// above. The zero has to be handled apart, as it cannot be a divisor.
TEST(DepthGreyTest, ZeroMaximumGivesBlack) {
  for (const XnDepthPixel depth : {0, 1, 5000, 65535}) EXPECT_EQ(depth_grey(depth, 0), 0);
}

TEST(DepthPictureTest, FillsEveryPixelInMapOrder) {
  std::vector<XnDepthPixel> depth(kMapPixels, 0);
  depth[1] = 10000;
  depth[kMapWidth] = 5000;
  depth[kMapPixels - 1] = 12000;
  // The filler 77 is none of the expected greys, so a pixel left unwritten is missing from the
  // count of black ones below.
  std::vector<unsigned char> pixels(kMapPixels, 77);
  fill_depth_picture(depth.data(), 10000, pixels.data());
  EXPECT_EQ(pixels[0], 0);
  EXPECT_EQ(pixels[1], 255);
  EXPECT_EQ(pixels[kMapWidth], 127);
  EXPECT_EQ(pixels[kMapPixels - 1], 255);
  EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0), kMapPixels - 3);
}

// Labels 1 to 16 give 8 x label. The low byte of 256 is 0, so the label has to be judged at full
// width to come out white.
TEST(LabelGreyTest, UsersAreDarkGreyEverythingElseWhite) {
  EXPECT_EQ(label_grey(1), 8);
  EXPECT_EQ(label_grey(2), 16);
  EXPECT_EQ(label_grey(16), 128);
  for (const XnLabel other : {0, 17, 255, 256, 65535}) EXPECT_EQ(label_grey(other), 255) << other;
}

// User 7 starts over with red; user 16 has index 15 % 6 = 3, the fourth colour, whose green is
// 175.
TEST(UserColorTest, SixColoursInTurn) {
  const Rgb expected[6] = {{255, 0, 0},   {0, 200, 0},   {0, 0, 255},
                           {200, 175, 0}, {0, 200, 255}, {255, 0, 255}};
  for (int n = 1; n <= 16; ++n) {
    const Rgb color = user_color(n);
    const Rgb& want = expected[(n - 1) % 6];
    EXPECT_EQ(color.r, want.r) << "user " << n;
    EXPECT_EQ(color.g, want.g) << "user " << n;
    EXPECT_EQ(color.b, want.b) << "user " << n;
  }
  EXPECT_EQ(user_color(7).r, 255);
  EXPECT_EQ(user_color(16).g, 175);
}

TEST(ViewModeTest, DCyclesDepthOffLabels) {
  EXPECT_EQ(next_view_mode(Depth), Off);
  EXPECT_EQ(next_view_mode(Off), Labels);
  EXPECT_EQ(next_view_mode(Labels), Depth);
}

// Each axis has its own factor, 1280 / 640 = 2 and 720 / 480 = 1.5, so the picture is stretched to
// fit. Both are exact in float, which lets EXPECT_EQ compare them.
TEST(ViewScaleTest, FrameCoversTheWholeWindow) {
  const ViewScale same = view_scale(640, 480);
  EXPECT_EQ(same.x, 1.0f);
  EXPECT_EQ(same.y, 1.0f);
  const ViewScale wide = view_scale(1280, 720);
  EXPECT_EQ(wide.x, 2.0f);
  EXPECT_EQ(wide.y, 1.5f);
  // A user at (320, 240) gets its 10 x 10 marker at window pixels (640, 360) to (660, 375).
  EXPECT_EQ(320 * wide.x, 640.0f);
  EXPECT_EQ((240 + 10) * wide.y, 375.0f);
}

}  // namespace
