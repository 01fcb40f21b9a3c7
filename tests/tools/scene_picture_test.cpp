// crowdscope-scene-picture, run as a person runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "pictures/frame_picture.h"
#include "png_reader.h"
#include "simcam/pinhole.h"
#include "temporary_folder.h"

namespace crowdscope::testing {
namespace {

namespace fs = std::filesystem;

// The status stays at -1 when the program gives none, so such a run matches no status that these
// tests expect.
struct PictureRun {
  int exitStatus = -1;
  std::string output, errors;
};

PictureRun picture(const std::vector<std::string>& arguments) {
  ChildProcess process(CROWDSCOPE_SCENE_PICTURE, arguments, {});
  PictureRun run;
  run.exitStatus = process.waitForExit(std::chrono::seconds(60)).value_or(-1);
  run.output = process.output();
  run.errors = process.errors();
  return run;
}

std::string writeScene(const TemporaryFolder& folder, const std::string& name, const std::string& text) {
  const std::string path = folder.path() + "/" + name;
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the program under test opens it.
  std::ofstream(path) << text;
  return path;
}

TEST(ScenePicture, WritesDepthBesideTruthForEachTime) {
  const TemporaryFolder folder;
  const std::string scene = writeScene(folder, "walk.yaml",
                                       "people:\n  - path: [{at: [0, 3], wait: 5}]\n"
                                       "walls:\n  - {from: [-4, 6], to: [4, 6]}\n");
  const std::string out = folder.path() + "/pictures/new";  // made by the command
  // The single time gives one picture. The range 1:2:0.5 goes from 1 to 2 in steps of 0.5 with its
  // end included, so four files are expected: 0.50, 1.00, 1.50 and 2.00.
  const PictureRun run = picture({"-o", out, scene, "0.5", "1:2:0.5"});
  ASSERT_EQ(run.exitStatus, 0) << run.errors;
  EXPECT_EQ(run.output, out + "/walk-t0.50.png\n" + out + "/walk-t1.00.png\n" + out + "/walk-t1.50.png\n" + out +
                            "/walk-t2.00.png\n");

  using namespace pictures;
  const Image image = readPng(out + "/walk-t1.00.png");
  // Two panels stand side by side with a margin before, between and after them: one margin, then
  // twice a panel with the margin to its right.
  EXPECT_EQ(image.width(), kFrameMargin + 2 * (simcam::kWidth + kFrameMargin));
  EXPECT_EQ(image.height(), kTitleHeight + simcam::kHeight + kFooterHeight);
  // The person stands in the middle of the view: the truth panel shows their colour there.
  const Rgb middle = image.at(2 * kFrameMargin + simcam::kWidth + simcam::kWidth / 2, kTitleHeight + 200);
  // Equal red, green and blue would be a grey. The sampled column is two margins and one panel
  // width in, where the second panel begins, plus half a panel.
  EXPECT_FALSE(middle.r == middle.g && middle.g == middle.b) << int(middle.r) << " " << int(middle.g);
}

TEST(ScenePicture, SaysWhatIsWrong) {
  const TemporaryFolder folder;
  // The wrong value stands on the second line, hence the ":2:" in the expected message.
  const std::string bad = writeScene(folder, "bad.yaml", "camera:\n  height: high\n");
  const std::string good = writeScene(folder, "good.yaml", "");
  struct Case {
    std::vector<std::string> arguments;
    int exitStatus;
    std::string errorStart;
  };
  // Mistakes in the arguments end with 2, files and folders that cannot be used with 1. The ranges
  // try an end before the start, a step of zero and a missing step; the last row names a regular
  // file as the output folder.
  const Case cases[] = {
      {{}, 2, "usage: crowdscope-scene-picture"},
      {{good}, 2, "usage: crowdscope-scene-picture"},
      {{"-o"}, 2, "usage: crowdscope-scene-picture"},
      {{good, "soon"}, 2, "crowdscope-scene-picture: TIME must be seconds"},
      {{good, "-1"}, 2, "crowdscope-scene-picture: TIME must be seconds"},
      {{good, "2:1:0.5"}, 2, "crowdscope-scene-picture: TIME must be seconds"},
      {{good, "1:2:0"}, 2, "crowdscope-scene-picture: TIME must be seconds"},
      {{good, "1:2"}, 2, "crowdscope-scene-picture: TIME must be seconds"},
      {{bad, "1"}, 1, "crowdscope-scene-picture: " + bad + ":2: camera.height: expected a number"},
      {{folder.path() + "/none.yaml", "1"}, 1, "crowdscope-scene-picture: " + folder.path() + "/none.yaml: cannot open"},
      {{"-o", good, good, "1"}, 1, "crowdscope-scene-picture: " + good + ": cannot make the folder"},
  };
  for (const Case& c : cases) {
    const PictureRun run = picture(c.arguments);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.errors;
    // A search from the back that begins at position 0 can match only there, so this tests for a
    // prefix and leaves the rest of the message free.
    EXPECT_EQ(run.errors.rfind(c.errorStart, 0), 0u) << run.errors;
    EXPECT_EQ(run.output, "");
  }
}

}  // namespace
}  // namespace crowdscope::testing
