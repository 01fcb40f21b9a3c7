// The toolkit's window and frame loop, through a probe application in an X
// server of the test's own.
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "x_client.h"
#include "xvfb_server.h"

namespace {

using crowdscope::testing::ChildProcess;
using crowdscope::testing::Pixel;
using crowdscope::testing::Placement;
using crowdscope::testing::Screenshot;
using crowdscope::testing::waitUntil;
using crowdscope::testing::Window;
using crowdscope::testing::XClient;
using crowdscope::testing::XvfbServer;
using std::chrono::milliseconds;

constexpr milliseconds kPatience{10000};
constexpr Pixel kRed{255, 0, 0};
constexpr Pixel kBlue{0, 0, 255};

class WindowLifecycleTest : public ::testing::Test {
 protected:
  // Returns once the probe's window exists and its first frame is drawn, so the lines of setup and
  // the first update are already in the output. Placement tests pass false for moveToCorner to
  // leave the window where it opened.
  void start(const std::string& frameRate, bool moveToCorner = true) {
    probe_.emplace(LIFECYCLE_PROBE, std::vector<std::string>{frameRate},
                   std::vector<std::string>{"DISPLAY=" + server_.display()});
    const auto found = client_.waitForWindow("lifecycle probe", kPatience, moveToCorner);
    ASSERT_TRUE(found) << probe_->errors();
    window_ = *found;
    ASSERT_TRUE(probe_->waitForOutput("drawn", kPatience));
  }

  // Waits until the probe has drawn another frame, so that events sent before
  // have been delivered.
  void waitForFrames(int frames) {
    // Counts only lines that begin with "drawn"; "first draw after" does not match.
    const auto countDrawn = [this] {
      int drawn = 0;
      std::istringstream lines(probe_->output());
      for (std::string line; std::getline(lines, line);) drawn += line.rfind("drawn", 0) == 0;
      return drawn;
    };
    const int target = countDrawn() + frames;
    ASSERT_TRUE(waitUntil(kPatience, [&] { return countDrawn() >= target; }));
  }

  // The newline keeps a number from matching the start of a longer one, as 27 would in "keyPressed
  // 271".
  bool printed(const std::string& line) {
    return probe_->output().find(line + "\n") != std::string::npos;
  }

  // The order of these members matters: the client connects to the server's display when
  // constructed, and destruction in reverse ends the probe and the client before the server.
  XvfbServer server_;
  XClient client_{server_.display()};
  std::optional<ChildProcess> probe_;
  Window window_ = 0;
};

TEST_F(WindowLifecycleTest, SetupThenOneUpdateThenDrawInTheExecutablesDirectory) {
  start("30");
  const std::string output = probe_->output();
  const std::string probeDirectory = LIFECYCLE_PROBE_DIRECTORY;
  // rfind with position 0 tests only whether the output starts with this text, so nothing may be
  // printed before setup.
  EXPECT_EQ(output.rfind("setup in " + probeDirectory + ", data ../../../data/font.ttf\n", 0), 0u)
      << output;
  const size_t firstUpdate = output.find("update 1 at");
  const size_t firstDraw = output.find("first draw after 1 updates\n");
  EXPECT_NE(firstUpdate, std::string::npos);
  EXPECT_NE(firstDraw, std::string::npos);
  EXPECT_LT(firstUpdate, firstDraw);
  // The first "update 2 at" in the whole output must also be the first one after the first draw,
  // so none came earlier. If no second update has been printed yet, both searches find nothing and
  // the check holds as well.
  EXPECT_EQ(output.find("update 2 at"), output.find("update 2 at", firstDraw)) << output;
}

TEST_F(WindowLifecycleTest, DrawsInWindowPixelsWithYDownOnTheBackground) {
  start("30");
  waitForFrames(1);
  const Screenshot shot = client_.capture(window_);
  ASSERT_EQ(shot.width, 320);
  ASSERT_EQ(shot.height, 240);
  // The probe's 30 by 40 square covers x 10 to 40 and y 20 to 60, 1200 pixels. The same count over
  // the whole window shows that no red lies outside it, and the other 75600 pixels must be the
  // background's blue.
  EXPECT_EQ(shot.count(kRed, 10, 20, 40, 60), 30 * 40);
  EXPECT_EQ(shot.count(kRed, 0, 0, 320, 240), 30 * 40);
  EXPECT_EQ(shot.count(kBlue, 0, 0, 320, 240), 320 * 240 - 30 * 40);
}

TEST_F(WindowLifecycleTest, FramesStartAtLeastOneIntervalApart) {
  start("10");
  waitForFrames(5);
  std::istringstream lines(probe_->output());
  std::vector<long long> starts;
  for (std::string line; std::getline(lines, line);) {
    long long at = 0;
    int number = 0;
    // Lines without both numbers are skipped, which leaves out the probe's other output.
    if (std::sscanf(line.c_str(), "update %d at %lld", &number, &at) == 2) starts.push_back(at);
  }
  ASSERT_GE(starts.size(), 5u);
  // Setup's update starts the first interval: every later frame waits for its turn.
  for (size_t i = 1; i < starts.size(); ++i) EXPECT_GE(starts[i] - starts[i - 1], 100) << i;
}

TEST_F(WindowLifecycleTest, TypedAndSpecialKeysAndClicksReachTheApplication) {
  start("30");
  struct Key {
    unsigned long keysym;
    bool shift;
    int code;
  };
  // Special keys come as 256 plus GLUT's code: F1 is 1, the left arrow 100.
  for (const Key& key : {Key{XK_a, false, 'a'}, Key{XK_a, true, 'A'}, Key{XK_Escape, false, 27},
                         Key{XK_F1, false, 257}, Key{XK_Left, false, 356}}) {
    client_.typeKey(window_, key.keysym, key.shift);
    // Events are not answered to the test, so it lets two more frames pass before it looks for
    // their lines.
    waitForFrames(2);
    EXPECT_TRUE(printed("keyPressed " + std::to_string(key.code))) << key.code;
    EXPECT_TRUE(printed("keyReleased " + std::to_string(key.code))) << key.code;
  }
  client_.click(window_, 50, 60, 1);
  waitForFrames(2);
  // The client presses X's button 1, the left one, which the application sees as 0.
  EXPECT_TRUE(printed("mousePressed 50 60 0"));
  EXPECT_TRUE(printed("mouseReleased 50 60 0"));
  EXPECT_TRUE(probe_->running()) << "Escape must not end the program";
}

TEST_F(WindowLifecycleTest, ResizingReportsTheNewSizeAndDrawsAtIt) {
  start("30");
  client_.resize(window_, 500, 300);
  ASSERT_TRUE(waitUntil(kPatience, [&] { return printed("drawn 500x300"); }));
  // Checked without a further wait: by the time a frame is drawn at the new size, the resize must
  // already have been reported.
  EXPECT_TRUE(printed("windowResized 500 300"));
}

TEST_F(WindowLifecycleTest, FullScreenCoversTheScreenAndComesBackToTheRequestedSize) {
  start("30");
  client_.resize(window_, 500, 300);  // the user's size is not the one asked for
  ASSERT_TRUE(waitUntil(kPatience, [&] { return printed("drawn 500x300"); }));
  client_.typeKey(window_, XK_F, true);  // the probe toggles full screen on 'F'
  ASSERT_TRUE(waitUntil(kPatience, [&] { return printed("drawn 1600x1200"); }))
      << probe_->output();
  client_.typeKey(window_, XK_F, true);
  ASSERT_TRUE(waitUntil(kPatience, [&] {
    const std::string output = probe_->output();
    // "drawn 320x240" was printed before the resize too, so finding it proves nothing. The last
    // one has to come after the last full-screen frame.
    return output.rfind("drawn 320x240\n") > output.rfind("drawn 1600x1200\n");
  })) << probe_->output();
}

// With a window manager it places the window and makes it full screen; without
// one nobody does, and the toolkit does both itself.
class WindowPlacementTest : public WindowLifecycleTest, public ::testing::WithParamInterface<bool> {
 protected:
  // Runs before the test body calls start(), so a window manager is already in charge when the
  // window opens. Without the parameter windowManager_ stays empty.
  void SetUp() override {
    if (!GetParam()) return;
    windowManager_.emplace("/usr/bin/openbox", std::vector<std::string>{},
                           std::vector<std::string>{"DISPLAY=" + server_.display()});
    ASSERT_TRUE(waitUntil(kPatience, [&] { return client_.windowManagerRunning(); })) << windowManager_->errors();
  }

  std::optional<ChildProcess> windowManager_;
};

TEST_P(WindowPlacementTest, OpensWhollyOnTheScreenAndFullScreenCoversItExactly) {
  start("30", false);
  const int screenWidth = client_.screenWidth();
  const int screenHeight = client_.screenHeight();
  const Placement opened = client_.placement(window_);
  EXPECT_EQ(opened.width, 320);
  EXPECT_EQ(opened.height, 240);
  // Position and size leave out the border, so it is taken off at the left and top and added at
  // the right and bottom: with a border of 1, x must be at least 1.
  EXPECT_GE(opened.x - opened.border, 0);
  EXPECT_GE(opened.y - opened.border, 0);
  EXPECT_LE(opened.x + opened.width + opened.border, screenWidth);
  EXPECT_LE(opened.y + opened.height + opened.border, screenHeight);

  client_.typeKey(window_, XK_F, true);
  ASSERT_TRUE(waitUntil(kPatience, [&] { return printed("drawn 1600x1200"); })) << probe_->output();
  const Placement full = client_.placement(window_);
  // Full screen means exactly the screen, with no border and no offset; a window that is merely as
  // large but shifted fails here.
  EXPECT_EQ(full.x, 0);
  EXPECT_EQ(full.y, 0);
  EXPECT_EQ(full.width, screenWidth);
  EXPECT_EQ(full.height, screenHeight);
  EXPECT_EQ(full.border, 0);

  client_.typeKey(window_, XK_F, true);
  ASSERT_TRUE(waitUntil(kPatience, [&] {
    const std::string output = probe_->output();
    return output.rfind("drawn 320x240\n") > output.rfind("drawn 1600x1200\n");
  })) << probe_->output();
  const Placement back = client_.placement(window_);
  // Leaving full screen must bring back the place as well as the size.
  EXPECT_EQ(back.x, opened.x);
  EXPECT_EQ(back.y, opened.y);
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, WindowPlacementTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& manager) {
                           // Names the two runs after what manages the windows, instead of by a
                           // bare number.
                           return manager.param ? "Openbox" : "None";
                         });

TEST_F(WindowLifecycleTest, ClosingTheWindowRunsTheExitHookAndEndsWithStatusZero) {
  start("30");
  client_.requestClose(window_);
  EXPECT_EQ(probe_->waitForExit(kPatience), 0);
  const std::string output = probe_->output();
  EXPECT_GE(output.size(), 13u);
  // "exit\n" has 5 characters and "deleted\n" has 8, so the last 13 must be these two lines: the
  // hook runs first, then the application is deleted, and nothing is printed after that.
  EXPECT_EQ(output.substr(output.size() - 13), "exit\ndeleted\n") << output;
}

}  // namespace
