// Where a person of the scene is at a given scene time, and what they are doing.
#pragma once

#include "simcam/scene.h"

namespace crowdscope::simcam {

struct Placement {
  bool present = false;
  FloorPoint position;
  FloorPoint facing{0, -1};  // unit; towards the camera until the first step or turn
  float walked = 0;          // metres walked so far, for the swing of the legs
  bool walking = false;
  Posture posture = Posture::stand;
  float postureDepth = 0;    // 0: upright, 1: wholly in the posture, between: on the way
  float seat = 0;            // sitting: the height of the seat
  ArmPose arms = ArmPose::swing;
  double time = 0;           // the scene time, which a waving hand follows
};

Placement placePerson(const Person& person, double sceneTime);

// The time a walk along the whole path takes, waits included (for a repeating
// path: one round, back to the first waypoint).
double roundDuration(const Person& person);

// The unit floor direction of a heading in degrees (clockwise from +z seen from above).
FloorPoint headingDirection(float degrees);

}  // namespace crowdscope::simcam
