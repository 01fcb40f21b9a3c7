// What tools ask of a scene without rendering it agrees with what the renderer draws.
#include <gtest/gtest.h>

#include <cmath>

#include "simcam/pinhole.h"
#include "simcam/renderer.h"
#include "simcam/scene_queries.h"

namespace crowdscope::simcam {
namespace {

TEST(SceneQueries, ImagePointIsWhereTheRendererDrawsThePoint) {
  // A thin pillar seen by a tilted, rolled camera: the pixel imagePoint gives for
  // a point on the pillar's axis shows the pillar, at the axis' depth less little
  // more than the radius (rays looking down cross it on a longer chord).
  Scene scene;
  scene.camera = {2.0f, 30.0f, 10.0f};
  scene.sensor.enabled = false;
  scene.pillars = {{{0.7f, 3.5f}, 0.1f, 3.0f}};
  Renderer renderer(scene);
  Frame frame;
  renderer.render(1, 33333, frame);

  for (const float height : {0.3f, 0.7f, 1.1f}) {
    const Vec3 point = imagePoint(scene.camera, {0.7f, height, 3.5f});
    SCOPED_TRACE("at " + std::to_string(height) + " m: column " + std::to_string(point.x) + ", row " +
                 std::to_string(point.y));
    ASSERT_GT(point.z, 0);
    const int column = static_cast<int>(std::lround(point.x)), row = static_cast<int>(std::lround(point.y));
    ASSERT_TRUE(column >= 0 && column < kWidth && row >= 0 && row < kHeight);
    const float depth = frame.depth[row * kWidth + column];
    EXPECT_LE(depth, point.z);
    EXPECT_GE(depth, point.z - 2 * 100.0f);
  }
  EXPECT_LE(imagePoint(scene.camera, {0.0f, 1.0f, -2.0f}).z, 0) << "behind the camera";
}

}  // namespace
}  // namespace crowdscope::simcam
