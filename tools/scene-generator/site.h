// The place a generated scene shows: the camera, the room's walls with their
// doors, the furniture, and what the camera sees of it. People come later
// (people_planner.h); a site answers where they may stand and walk, and where
// the camera sees them.
#pragma once

#include <string>
#include <vector>

#include "random.h"
#include "simcam/geometry.h"
#include "simcam/scene.h"

namespace crowdscope::scenes {

using simcam::FloorPoint;

enum class Side { left, right, near, far };  // of the room, as the camera looks along +z

// Where people can sit: a long side of a box of seat height. `centre` is the
// middle of the seat's line along the box, `outward` points away from the box.
struct Seat {
  FloorPoint centre, along, outward;
  float halfLength = 0, halfDepth = 0, height = 0.45f;
};

// A way through a wall: its middle, the unit direction out of the room, its width.
struct Door {
  FloorPoint centre, outward;
  float width = 1.4f;
};

class Site {
 public:
  Site(const simcam::CameraPose& camera, float range, std::uint32_t sensorSeed);
  // The room of a scene as it stands (its people left out), to check them again.
  explicit Site(const simcam::Scene& scene);

  // The floor inside the room: x from left to right, z from near to far. The
  // camera's floor point (the origin) must lie inside.
  void setRoom(float left, float right, float near, float far);
  // A wall along a side, with doors at random places along it; without a wall a
  // side is open and people come and go anywhere along it.
  void addWall(Side side, float height, int doors, Random& random);
  // Furniture, unless it would stand in a wall, another piece, a door's way or
  // too near a camera standing on the floor: false when it was left out.
  bool addBox(const simcam::Box& box, const std::string& what);
  bool addPillar(const simcam::Pillar& pillar, const std::string& what);
  // A moving object (a chair pushed, a crate set down, a curtain), unless what
  // it takes at some time in the scene's `length` stands outside the room, near
  // a wall or furniture (a curtain may hang by a wall), in another object's
  // way, in a door's way or too near a low camera: false when it was left out.
  // People then keep clear of everywhere it ever stands.
  bool addObject(const simcam::MovingObject& object, double length, const std::string& what);
  // A door that swings in a doorway cut into scene().walls[wall], its leaf
  // filling the doorway when shut (`object.from` to `object.to` on the wall's
  // line); on the terms of addObject, walls aside.
  bool addDoor(std::size_t wall, const simcam::MovingObject& door, double length, const std::string& what);
  // A pane of glass in one of the walls along `side`, if one is long enough.
  void addWindow(Side side, Random& random);
  void addFloorPatch(const simcam::FloorPatch& patch) { scene_.floorPatches.push_back(patch); }
  void setBoxMaterial(std::size_t box, simcam::Material material) { scene_.boxes[box].material = material; }
  void setProfile(simcam::SensorProfile profile) { scene_.sensor.profile = profile; }
  void addSunlight(const simcam::Sunlight& sun) { scene_.sunlight.push_back(sun); }
  // What the device does to the stream: the share of frames lost, the clock's error (s).
  void setDevice(double droppedFrames, double clockJitter) {
    scene_.sensor.droppedFrames = droppedFrames;
    scene_.sensor.clockJitter = clockJitter;
  }
  // A knock that turns the camera; people are then planned for every pose it takes.
  void bump(const simcam::CameraBump& bump);

  const simcam::Scene& scene() const { return scene_; }
  const std::vector<std::string>& furniture() const { return furniture_; }  // what each box and pillar is
  const std::vector<std::string>& changes() const { return changes_; }  // what each moving object does
  float left() const { return left_; }
  float right() const { return right_; }
  float near() const { return near_; }
  float far() const { return far_; }
  bool open(Side side) const { return !walled_[static_cast<int>(side)]; }
  const std::vector<Door>& doors() const { return doors_; }
  bool insideRoom(FloorPoint p) const;
  // Both long sides of every box of seat height (0.35 to 0.6 m, at most 0.8 m deep).
  std::vector<Seat> seats() const;

  // A disc of `radius` here touches no wall, box or pillar.
  bool clear(FloorPoint p, float radius) const;
  // A disc of `radius` moves from a to b without touching a wall, box or pillar.
  bool clearPath(FloorPoint a, FloorPoint b, float radius) const;
  // Keeps to the ways through doors and the floor below a low camera.
  bool clearOfWays(FloorPoint p, float radius) const;

  // The camera, in every pose it takes, sees the middle of a person of this
  // height standing here, well inside the picture, within the sensor's range
  // and not behind the room's walls or furniture (other people may still stand
  // in front).
  bool sees(FloorPoint at, float height) const;
  // In no pose of the camera does any part of a person standing here show: it
  // is outside the picture, beyond the range, or behind walls or furniture.
  bool hides(FloorPoint at, float height, float radius) const;
  // An upright cylinder standing here (a pillar, a person) stands between the
  // camera and the point (metres).
  bool blocks(simcam::Vec3 point, FloorPoint centre, float radius, float height) const;

 private:
  // Something of the room stands between the camera and this point (metres);
  // `objects`: or might, wherever a moving object ever stands.
  bool occluded(simcam::Vec3 point, bool objects) const;
  bool placeObject(const simcam::MovingObject& object, double length, bool byWall, std::vector<simcam::Box>& space) const;

  simcam::Scene scene_;
  std::vector<simcam::CameraPose> poses_;  // the camera's, before and after each bump
  std::vector<std::string> furniture_;
  std::vector<std::string> changes_;
  simcam::Scene objectSpace_;  // boxes: every place a moving object takes
  float left_ = -5, right_ = 5, near_ = -1, far_ = 8;
  bool walled_[4] = {false, false, false, false};
  std::vector<Door> doors_;
};

}  // namespace crowdscope::scenes
