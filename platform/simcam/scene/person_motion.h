// Where a person of the scene is at a given scene time.
#pragma once

#include "simcam/scene.h"

namespace crowdscope::simcam {

struct Placement {
  bool present = false;
  FloorPoint position;
  FloorPoint facing{0, -1};  // unit; towards the camera until the first step
  float walked = 0;          // metres walked so far, for the swing of the legs
  bool walking = false;
};

Placement placePerson(const Person& person, double sceneTime);

// The time a walk along the whole path takes, waits included (for a repeating
// path: one round, back to the first waypoint).
double roundDuration(const Person& person);

}  // namespace crowdscope::simcam
