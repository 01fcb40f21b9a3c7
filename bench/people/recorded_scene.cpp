/*
 * Renders consecutive frames with one renderer, each straight into its slot, and takes the floor
 * plane from that same renderer.
 */
#include "recorded_scene.h"

#include "simcam/scene_file.h"

namespace crowdscope::bench {

RecordedScene recordScene(const std::string& name, const std::string& sceneText, int first, int count) {
  const simcam::Scene scene = simcam::parseScene(sceneText, name);
  simcam::Renderer renderer(scene);
  RecordedScene recorded;
  recorded.name = name;
  recorded.frames.resize(count);
  for (int i = 0; i < count; ++i) {
    const uint32_t id = static_cast<uint32_t>(first + i);
    // Microseconds at 30 frames a second: frame 60 gets 2000000. Widening first keeps the product
    // from wrapping at 32 bits from id 4295 on.
    renderer.render(id, uint64_t(id) * 1000000u / 30u, recorded.frames[i]);
  }
  const simcam::Plane plane = renderer.floorPlane();
  recorded.floor = {{plane.normal.x, plane.normal.y, plane.normal.z},
                    {plane.point.x, plane.point.y, plane.point.z}};
  return recorded;
}

}  // namespace crowdscope::bench
