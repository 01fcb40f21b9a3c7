// Starting, stopping and shutting the camera down, many times in one process.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "camera_session.h"

namespace crowdscope::simcam::testing {
namespace {

std::size_t threadsOfThisProcess() {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    (void)entry;
    ++count;
  }
  return count;
}

// A joined thread can stay listed for a moment while the kernel finishes its
// exit, so the count is given a little time to come down.
std::size_t threadsAfterSettling(std::size_t expected) {
  for (int attempt = 0; attempt < 200 && threadsOfThisProcess() != expected; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return threadsOfThisProcess();
}

void shutDown(XnContext* context) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#pragma GCC diagnostic ignored "-Wattribute-warning"
  xnShutdown(context);
#pragma GCC diagnostic pop
}

// One context: create the camera, take `frames` frames, shut down while it generates.
void openAndShutDown(int frames) {
  XnContext* context = nullptr;
  ASSERT_EQ(xnInit(&context), XN_STATUS_OK);
  XnNodeHandle depth = nullptr;
  ASSERT_EQ(xnCreateDepthGenerator(context, &depth, nullptr, nullptr), XN_STATUS_OK);
  ASSERT_EQ(xnStartGeneratingAll(context), XN_STATUS_OK);
  for (int n = 0; n < frames; ++n) ASSERT_EQ(crowdscope::testing::waitOneUpdateAll(context, depth), XN_STATUS_OK);
  shutDown(context);
}

struct LifeCycleCase {
  const char* name;
  const char* pacing;
};

class RepeatedContexts : public ::testing::TestWithParam<LifeCycleCase> {};

// The producer thread of every camera must be gone after each shutdown, whether it
// waited for a frame to be taken (unpaced) or for the next frame time (real time).
TEST_P(RepeatedContexts, ShutDownWhileGeneratingLeavesNoThread) {
  const crowdscope::testing::PrivateRegistry registry(crowdscope::testing::Modules::CameraOnly,
                                                      std::string("pacing: ") + GetParam().pacing + "\n");
  registry.useInThisProcess();
  const std::size_t threads = threadsOfThisProcess();
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    openAndShutDown(round % 3);
    EXPECT_EQ(threadsAfterSettling(threads), threads);
  }
}

INSTANTIATE_TEST_SUITE_P(Pacing, RepeatedContexts,
                         ::testing::Values(LifeCycleCase{"Unpaced", "unpaced"}, LifeCycleCase{"RealTime", "real-time"}),
                         CaseName());

TEST(LifeCycle, StopAndStartGoOnWithTheNextFrame) {
  CameraSession camera("pacing: unpaced\n");
  ASSERT_EQ(camera.creationStatus(), XN_STATUS_OK) << statusText(camera.creationStatus());
  ASSERT_EQ(camera.start(), XN_STATUS_OK);
  ASSERT_EQ(camera.waitForFrame(), XN_STATUS_OK);
  ASSERT_EQ(camera.waitForFrame(), XN_STATUS_OK);

  ASSERT_EQ(xnStopGeneratingAll(camera.context()), XN_STATUS_OK);
  EXPECT_FALSE(xnIsGenerating(camera.depth()));
  ASSERT_EQ(camera.start(), XN_STATUS_OK);
  EXPECT_TRUE(xnIsGenerating(camera.depth()));
  ASSERT_EQ(camera.waitForFrame(), XN_STATUS_OK);
  EXPECT_EQ(xnGetFrameID(camera.depth()), 3u);
  EXPECT_EQ(xnGetTimestamp(camera.depth()), 100000u);
}

}  // namespace
}  // namespace crowdscope::simcam::testing
