// The scene's moving objects at a scene time: where each stands, whether it has
// moved, the boxes that make it, and how they join the room's image.
#pragma once

#include <vector>

#include "camera_rig.h"
#include "room.h"
#include "simcam/scene.h"

namespace crowdscope::simcam {

struct ObjectState {
  bool present = false;
  ObjectPlace place;
  bool moved = false;  // not where it stood at scene time 0, or not there then
};

bool operator==(const ObjectState& a, const ObjectState& b);
inline bool operator!=(const ObjectState& a, const ObjectState& b) { return !(a == b); }

ObjectState objectStateAt(const MovingObject& object, double sceneTime);

// Between two of its places at a scene time: being pushed, carried, swung or
// drawn by someone, who then touches it.
bool movingAt(const MovingObject& object, double sceneTime);

// The boxes an object is made of at a place: a box, a door's leaf, the folds
// of a curtain; each stands on the floor.
void shapesOf(const MovingObject& object, const ObjectPlace& place, std::vector<Box>& boxes);

// Draws the objects that are there into `view`, which starts as the static
// room: an object's pixels take its depth and material and lose the floor's
// sunlight and multipath; `object` gets the 1-based number of a moved object.
void drawObjects(const Scene& scene, const std::vector<ObjectState>& states, const CameraRig& rig, RoomImage& view);

}  // namespace crowdscope::simcam
