// Renders a scene into depth frames with their ground truth, without OpenNI.
//
//   crowdscope::simcam::Renderer renderer(scene);
//   crowdscope::simcam::Frame frame;
//   renderer.render(frameId, timestampMicroseconds, frame);
//
// The static room is rendered in the constructor (and again when a bump turns the
// camera); each frame adds the people at the scene time of its timestamp and,
// when the scene switches it on, the sensor model, whose noise depends only on
// the seed and the frame id.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "simcam/geometry.h"
#include "simcam/scene.h"
#include "vector_loops/vector_loops.h"

namespace crowdscope::simcam {

// A plane in the camera's real-world axes (millimetres): unit normal, then a point.
struct Plane {
  Vec3 normal;
  Vec3 point;
};

// A person of the scene as the frame shows it. Visible pixels are those whose depth
// reading shows that person or what they carry; centroids average them (their
// depth readings, and their real-world points).
struct PersonTruth {
  int id = 0;
  Vec3 floorPosition;       // the point of the floor below the body's centre, real world, mm
  Vec3 centroidProjective;  // column, row, depth in mm
  Vec3 centroidRealWorld;   // mm
  std::uint32_t pixels = 0;
  // The pixels the body would cover if no other person stood in front of it (the
  // room still hides it where the room is nearer), with or without a reading:
  // pixels / silhouettePixels is how much of the person the camera sees.
  std::uint32_t silhouettePixels = 0;
  bool wholeInView = false;  // no part of the body reaches beyond the image
  // The top of the body above the floor this frame, mm: lower when sitting,
  // crouching or bending; a raised hand counts.
  float height = 0;
  std::uint32_t carriedPixels = 0;  // of `pixels`, those that show what the person carries or pushes
};

struct Frame {
  std::uint32_t id = 0;
  std::uint64_t timestamp = 0;           // microseconds
  std::vector<std::uint16_t> depth;      // kPixels, row-major, mm, 0: no reading
  std::vector<std::uint16_t> personIds;  // kPixels: the person a reading shows, else 0
  std::vector<std::uint16_t> objectIds;  // kPixels: the moved object a reading shows (1-based), else 0
  std::uint32_t floorPixels = 0;         // readings that show the floor
  std::uint32_t movedPixels = 0;         // readings that show an object that has moved
  std::vector<PersonTruth> people;       // people with visible pixels, in scene order
  Plane floor;                           // the floor this frame (a bumped camera moves it)
};

class Renderer {
 public:
  // `best` takes the widest vectors the processor has (see vector_loops.h); `avx2`
  // falls back to the baseline where it has not. Frames are identical bit for
  // bit with each.
  explicit Renderer(const Scene& scene, InstructionSet instructions = InstructionSet::best);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  void render(std::uint32_t frameId, std::uint64_t timestamp, Frame& frame);

  // The floor (y = 0 of the scene) in the camera's real-world axes, normal
  // upwards, before any bump of the camera.
  Plane floorPlane() const;

  // What the loops run with here: `portable`, `baseline` or `avx2`.
  InstructionSet instructionSet() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace crowdscope::simcam
