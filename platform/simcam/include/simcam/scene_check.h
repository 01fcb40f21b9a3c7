// Whether a scene is physically sound, and how long it lasts.
//
// A body is taken as a disc on the floor about as wide as its torso (height
// and build scale it), and what it pushes or rolls along (a pushchair, a
// suitcase, a wheelchair) as discs of their own; two people whose discs overlap
// walk through each other, and a person whose disc reaches into a wall, a box,
// a pillar, or one of the moving objects where it stands still, walks through
// it (while an object moves, whoever moves it may touch it). The scene is
// sampled finely enough that nobody moves more than half a disc's radius
// between two samples, so a crossing is caught at any speed.
#pragma once

#include <string>
#include <vector>

#include "simcam/scene.h"

namespace crowdscope::simcam {

struct Collision {
  double time = 0;    // scene time, seconds
  FloorPoint place;   // between the two, on the floor
  int person = 0;     // id
  int otherPerson = 0;  // id, or 0: the person walks through `object`
  std::string object;   // as the scene file names it: "pillars[0]", "boxes[1]", "walls[2]", "objects[0]"

  // "people 1 and 2 walk through each other at 5.43 s, at [0.00, 4.12]"
  std::string describe() const;
};

// The radius of a person's disc on the floor (m).
float bodyRadius(const Person& person);

// A disc on the floor that covers a body or something a person carries or pushes.
struct Footprint {
  FloorPoint centre;
  float radius = 0;
};

// Where the person stands at a scene time (before any `loop` wraps it): the
// body's disc first, then those of what they push or roll along; none while
// they are not in the scene.
std::vector<Footprint> footprints(const Person& person, double sceneTime);

// The wall, box or pillar that a disc of radius r at p reaches into, as the
// scene file names it ("boxes[1]"); empty when it reaches none.
std::string objectAt(const Scene& scene, FloorPoint p, float r);

// The boxes a moving object takes at a scene time (a box, a door's leaf, the
// folds of a curtain), standing on the floor; none while it is not there.
std::vector<Box> objectShapes(const MovingObject& object, double sceneTime);

// Each pair that collides within the first `seconds` of scene time (a looping
// scene: within one loop), at the first moment it does; earliest first.
std::vector<Collision> findCollisions(const Scene& scene, double seconds);

// The scene's whole length in seconds: one loop, or until the last person has
// left, the last timed fault and sunlight are over and kSettleSeconds have
// passed since the camera was last bumped or the room last changed (an object
// came, went or stopped moving), and a second more to see them gone. A scene in
// which nothing ends (nobody in it, or someone walking round for ever) lasts
// kOpenSceneSeconds, or as long as its other people.
constexpr double kOpenSceneSeconds = 20;
constexpr double kSettleSeconds = 3;
double sceneLength(const Scene& scene);

}  // namespace crowdscope::simcam
