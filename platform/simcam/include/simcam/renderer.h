// Renders a scene into depth frames with their ground truth, without OpenNI.
//
//   crowdscope::simcam::Renderer renderer(scene);
//   crowdscope::simcam::Frame frame;
//   renderer.render(frameId, timestampMicroseconds, frame);
//
// The static room is rendered once, in the constructor; each frame adds the people
// at the scene time of its timestamp and, when the scene switches it on, the
// sensor model, whose noise depends only on the seed and the frame id.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "simcam/geometry.h"
#include "simcam/scene.h"

namespace crowdscope::simcam {

// A plane in the camera's real-world axes (millimetres): unit normal, then a point.
struct Plane {
  Vec3 normal;
  Vec3 point;
};

// A person of the scene as the frame shows it. Visible pixels are those whose depth
// reading shows that person; centroids average them (their depth readings, and
// their real-world points).
struct PersonTruth {
  int id = 0;
  Vec3 floorPosition;       // the point of the floor below the body's centre, real world, mm
  Vec3 centroidProjective;  // column, row, depth in mm
  Vec3 centroidRealWorld;   // mm
  std::uint32_t pixels = 0;
};

struct Frame {
  std::uint32_t id = 0;
  std::uint64_t timestamp = 0;           // microseconds
  std::vector<std::uint16_t> depth;      // kPixels, row-major, mm, 0: no reading
  std::vector<std::uint16_t> personIds;  // kPixels: the person a reading shows, else 0
  std::uint32_t floorPixels = 0;         // readings that show the floor
  std::vector<PersonTruth> people;       // people with visible pixels, in scene order
};

class Renderer {
 public:
  explicit Renderer(const Scene& scene);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  void render(std::uint32_t frameId, std::uint64_t timestamp, Frame& frame);

  // The floor (y = 0 of the scene) in the camera's real-world axes, normal upwards.
  Plane floorPlane() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace crowdscope::simcam
