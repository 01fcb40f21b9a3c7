// scripts/with-simulated-camera with a scene of the user's: the camera reads the
// file in place and names it in its errors; what is no scene file is refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "camera_session.h"
#include "child_process.h"

namespace crowdscope::simcam::testing {
namespace {

using namespace std::chrono_literals;
using crowdscope::testing::ChildProcess;

// Runs the launcher script around a one-frame viewer and compares its exit status and error text:
// 1 when the camera rejects the scene's content, 2 when the launcher itself refuses the path.
struct LauncherRun {
  std::optional<int> exitStatus;
  std::string errors;
};

LauncherRun runViewerWithScene(const std::string& scene) {
  // What follows the bare -- is the command to run with the camera.
  ChildProcess launcher(CROWDSCOPE_LAUNCHER,
                        {"--camera-only", "--scene", scene, "--", CROWDSCOPE_CAMERA_VIEWER, "--frames", "1"},
                        {"CROWDSCOPE_BUILD=" CROWDSCOPE_BUILD_DIR});
  LauncherRun run;
  run.exitStatus = launcher.waitForExit(30s);
  run.errors = launcher.errors();
  return run;
}

TEST(Launcher, ErrorsNameTheUsersSceneFileAsGiven) {
  TemporaryFolder users;
  const std::string file = users.path() + "/lobby.yaml";
  // The bad pacing value stands on the second line, which is the 2 in the expected message.
  std::ofstream(file) << "camera: {height: 2.3}\npacing: fast\n";
  const std::string relative = std::filesystem::relative(file).string();
  ASSERT_NE(relative.front(), '/');

  // The scene goes in as a relative path, yet the message must hold the full path in `file`.
  const LauncherRun run = runViewerWithScene(relative);
  EXPECT_EQ(run.exitStatus, 1);
  // Only the start of the errors is compared, so further messages may follow.
  EXPECT_EQ(run.errors.rfind("simulated camera: " + file + ":2: pacing: expected real-time or unpaced, got 'fast'\n", 0), 0u)
      << run.errors;
}

TEST(Launcher, RefusesAFolderAsScene) {
  TemporaryFolder users;
  const LauncherRun run = runViewerWithScene(users.path());
  EXPECT_EQ(run.exitStatus, 2);
  // Here the whole text must match, so any further error output fails the test.
  EXPECT_EQ(run.errors, "with-simulated-camera: '" + users.path() + "' is a folder; --scene takes a scene file\n");
}

}  // namespace
}  // namespace crowdscope::simcam::testing
