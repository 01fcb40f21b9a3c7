// The solid shapes of a person's body: head, neck, torso and two legs.
#pragma once

#include "person_motion.h"
#include "shapes.h"
#include "simcam/scene.h"

namespace crowdscope::simcam {

struct Body {
  Sphere head;
  UprightCylinder neck, torso, leftLeg, rightLeg;
};

Body bodyOf(const Person& person, const Placement& placement);

}  // namespace crowdscope::simcam
