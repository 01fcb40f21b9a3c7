#include "fault_pictures.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "pictures/frame_picture.h"

namespace crowdscope::evaluate {
namespace {

namespace fs = std::filesystem;

// A picture only where a fault begins: a miss that lasts gets one, each switch
// its own.
TEST(FaultPictures, ShowTheFramesWhereSomethingStartsToGoWrong) {
  const fs::path folder = fs::path(::testing::TempDir()) / ("fault-pictures-" + std::to_string(getpid()));
  fs::create_directories(folder);
  FaultPictures pictures(folder.string(), "/somewhere/shop.yaml", {500, 8000});
  const std::vector<uint16_t> depth(640 * 480, 3000);
  const std::vector<uint16_t> labels(640 * 480, 0);
  TruthFrame truth;
  truth.personIds.assign(640 * 480, 0);
  FrameFaults missed;
  missed.misses = {{1, 2000}};
  FrameFaults switched;
  switched.switches = {{1, 2, 1, 0}};
  for (const FrameFaults& faults : {FrameFaults(), missed, missed, switched, switched, missed, FrameFaults()}) {
    ++truth.id;
    pictures.add(truth, labels.data(), depth.data(), faults);
  }
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(folder)) written.push_back(entry.path().filename().string());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"frame-000002.png", "frame-000004.png", "frame-000005.png",
                                               "frame-000006.png"}));
  // Truth beside labels, each 640 x 480, with their titles and the caption:
  // the size in the PNG header, big-endian at bytes 16 and 20.
  std::ifstream png(folder / "frame-000002.png", std::ios::binary);
  unsigned char header[24] = {};
  png.read(reinterpret_cast<char*>(header), sizeof header);
  const auto word = [&](int at) {
    return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3];
  };
  EXPECT_EQ(word(16), pictures::kFrameMargin + 2 * (640 + pictures::kFrameMargin));
  EXPECT_EQ(word(20), pictures::kTitleHeight + 480 + pictures::kFooterHeight);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace crowdscope::evaluate
