// The tools' picture library: colours that can be read, and PNG files that other
// programs read back as they were drawn.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "pictures/depth_colours.h"
#include "pictures/frame_picture.h"
#include "pictures/png_file.h"
#include "png_reader.h"
#include "temporary_folder.h"

namespace crowdscope::pictures {
namespace {

using crowdscope::testing::readPng;
using crowdscope::testing::TemporaryFolder;

TEST(Png, ReadsBackAsWrittenAndNamesTheFileItCannotWrite) {
  Image image(3, 2);
  image.at(0, 0) = {255, 0, 0};
  image.at(1, 0) = {0, 255, 0};
  image.at(2, 1) = {1, 2, 3};
  const TemporaryFolder folder;
  writePng(folder.path() + "/small.png", image);
  const Image back = readPng(folder.path() + "/small.png");
  ASSERT_EQ(back.width(), 3);
  ASSERT_EQ(back.height(), 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(back.at(x, y), image.at(x, y)) << x << ", " << y;
  }

  const std::string missing = folder.path() + "/no/such/folder/small.png";
  try {
    writePng(missing, image);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()).rfind(missing + ": cannot write the picture: ", 0), 0u) << error.what();
  }
}

// Depths across and beyond the scale, and pixels without a reading between them.
std::vector<std::uint16_t> sampleDepths() {
  std::vector<std::uint16_t> depth;
  for (unsigned d = 0; d <= 12000; d += 250) depth.push_back(static_cast<std::uint16_t>(d % 1000 == 0 ? 0 : d));
  return depth;
}

TEST(DepthColours, NoReadingIsBlackAndNothingElseIs) {
  const DepthScale scale{500, 8000};
  const std::vector<std::uint16_t> depth = sampleDepths();
  const int width = static_cast<int>(depth.size());
  const Image picture = depthPicture(depth.data(), width, 1, scale);
  const std::vector<std::uint16_t> ids(depth.size(), 0);
  const Image map = idMapPicture(ids.data(), depth.data(), width, 1, scale);
  for (int x = 0; x < width; ++x) {
    EXPECT_EQ(picture.at(x, 0) == kNoReading, depth[x] == 0) << "depth " << depth[x];
    EXPECT_EQ(map.at(x, 0) == kNoReading, depth[x] == 0) << "depth " << depth[x];
  }
}

TEST(DepthColours, EveryPersonOfAFullRoomHasAColourOfTheirOwn) {
  std::set<std::tuple<int, int, int>> colours;
  for (int id = 1; id <= 16; ++id) colours.insert({idColour(id).r, idColour(id).g, idColour(id).b});
  EXPECT_EQ(colours.size(), 16u);
}

TEST(IdMapPicture, PeopleInTheirColoursAndTheRoomInGreys) {
  // Person 3 in the left half of a 40 x 20 frame at 2 m, the room at 5 m.
  constexpr int width = 40, height = 20;
  std::vector<std::uint16_t> depth(width * height, 5000), ids(width * height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width / 2; ++x) {
      ids[y * width + x] = 3;
      depth[y * width + x] = 2000;
    }
  }
  const Image map = idMapPicture(ids.data(), depth.data(), width, height, {500, 8000});
  const Rgb person = map.at(1, 1), room = map.at(width - 2, 1), expected = idColour(3);
  // The id's hue, only darker with depth.
  EXPECT_NEAR(double(person.r) / std::max<int>(person.g, 1), double(expected.r) / std::max<int>(expected.g, 1), 0.1);
  EXPECT_NEAR(double(person.b) / std::max<int>(person.g, 1), double(expected.b) / std::max<int>(expected.g, 1), 0.1);
  EXPECT_TRUE(room.r == room.g && room.g == room.b) << int(room.r) << " " << int(room.g) << " " << int(room.b);
}

TEST(IdMapPicture, MovedObjectsStripedWherePeopleDoNotShow) {
  // A moved object over the right half of an 80 x 60 frame, person 2 over its
  // top rows; the room (and where the object stood first) stays grey. The
  // pixels looked at lie clear of the numbers written on the map.
  constexpr int width = 80, height = 60;
  std::vector<std::uint16_t> depth(width * height, 3000), ids(width * height, 0), objects(width * height, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = width / 2; x < width; ++x) {
      objects[y * width + x] = 1;
      if (y < 4) ids[y * width + x] = 2;
    }
  }
  const Image map = idMapPicture(ids.data(), depth.data(), width, height, {500, 8000}, objects.data());
  const Image withoutObjects = idMapPicture(ids.data(), depth.data(), width, height, {500, 8000});
  const auto grey = [](Rgb c) { return c.r == c.g && c.g == c.b; };
  EXPECT_TRUE(grey(map.at(2, 30)));
  EXPECT_EQ(map.at(42, 1), withoutObjects.at(42, 1)) << "the person over the object";
  EXPECT_FALSE(grey(map.at(42, 1)));
  int sand = 0, greys = 0;
  for (int x = width / 2; x < width; ++x) (grey(map.at(x, height - 4)) ? greys : sand) += 1;
  EXPECT_GT(sand, 8) << "stripes in the object's colour";
  EXPECT_GT(greys, 8) << "and in the room's greys between them";
}

TEST(FramePicture, PanelsSideBySideUnderTheirTitles) {
  std::vector<Panel> panels;
  panels.push_back({"left", Image(64, 48, {10, 20, 30})});
  panels.push_back({"right", Image(32, 40, {40, 50, 60})});
  const Image picture = framePicture(panels, "caption", {500, 8000});
  EXPECT_EQ(picture.width(), kFrameMargin + 64 + kFrameMargin + 32 + kFrameMargin);
  EXPECT_EQ(picture.height(), kTitleHeight + 48 + kFooterHeight);
  EXPECT_EQ(picture.at(kFrameMargin, kTitleHeight), (Rgb{10, 20, 30}));
  EXPECT_EQ(picture.at(2 * kFrameMargin + 64 + 31, kTitleHeight + 39), (Rgb{40, 50, 60}));
}

}  // namespace
}  // namespace crowdscope::pictures
