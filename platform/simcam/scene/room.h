// The static room (floor, walls, windows, boxes, pillars) as the camera sees it
// from one pose, pixel by pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "camera_rig.h"
#include "simcam/scene.h"

namespace crowdscope::simcam {

struct RoomImage {
  std::vector<float> depth;              // kPixels, metres; kMiss where the ray meets nothing
  std::vector<std::uint8_t> isFloor;     // 1 where the nearest surface is the floor
  std::vector<std::uint8_t> material;    // the nearest surface's Material
  std::vector<std::uint8_t> sunlit;      // bit k: the floor there lies in the scene's sunlight k (kMaxSunlight)
  // Time of flight only (else empty): how much farther (metres) the sensor reads
  // the surface for light that reaches it over another surface first, which is
  // most where two surfaces meet in a concave corner.
  std::vector<float> multipath;
  // The 1-based number of the moved object (Scene::objects) each pixel shows,
  // else 0; all 0 in the static room.
  std::vector<std::uint16_t> object;
};

// The material a pixel of the canvas takes where sunlight blinds the sensor.
constexpr std::uint8_t kSunlit = 0xff;

void renderRoom(const Scene& scene, const CameraRig& rig, RoomImage& image);

}  // namespace crowdscope::simcam
