// A tiny ray-cast depth camera for unit tests: a floor seen from a given height
// and tilt, optional walls, and people standing on it, each an upright
// cylinder up to their shoulders with a round head on top.
// Everything is in the camera's real-world axes (millimetres, Y up, Z forward),
// with OpenNI's projection, so the analysis sees what a real camera would give.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "projection.h"
#include "vec3.h"

namespace crowdscope::people::testing {

struct Person {
  float forward;  // millimetres along the floor, straight ahead of the camera
  float across;   // millimetres along the floor, to the camera's right
  float radius = 220.0f;
  float height = 1750.0f;
  bool head = true;  // false: a plain cylinder, as a column or a bin
  bool darkHead = false;  // the head gives no readings, as black hair does
};

class SyntheticRoom {
 public:
  SyntheticRoom(int width, int height, float cameraHeight, float tiltDownDegrees);

  // The true floor in camera axes: unit normal toward the camera.
  const Plane& floor() const { return floor_; }
  const Projection& projection() const { return projection_; }
  FieldOfView fieldOfView() const { return projection_.fieldOfView(); }

  // A wall facing the camera at this distance along the floor.
  void addWall(float forward) { walls_.push_back(forward); }
  std::vector<Person>& people() { return people_; }

  // Gaussian depth noise of this many millimetres per square metre of depth.
  void setNoise(float perSquareMetre) { noise_ = perSquareMetre; }

  // One frame; pixels that see nothing within 8 m read 0.
  const std::vector<uint16_t>& render();
  // Which person (index + 1) each pixel of the last frame shows, 0 for none.
  const std::vector<uint16_t>& truth() const { return truth_; }

 private:
  Vec3 floorPoint(float forward, float across) const;

  Projection projection_;
  Plane floor_;
  Vec3 forwardAxis_;
  Vec3 acrossAxis_;
  std::vector<float> walls_;
  std::vector<Person> people_;
  float noise_ = 0.0f;
  std::mt19937 random_{7};
  std::vector<uint16_t> depth_;
  std::vector<uint16_t> truth_;
};

}  // namespace crowdscope::people::testing
