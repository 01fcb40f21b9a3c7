// What people carry and push: where the hands that hold it go, and its shapes.
// Sizes are those of common bags, cases, pushchairs and wheelchairs, smaller
// with children.
#pragma once

#include <vector>

#include "body.h"
#include "person_motion.h"
#include "simcam/scene.h"
#include "simcam/scene_check.h"
#include "skeleton.h"

namespace crowdscope::simcam {

// A wheelchair's seat and footrest above the floor (m).
constexpr float kWheelchairSeat = 0.47f;
constexpr float kWheelchairFootrest = 0.12f;

// Moves the hands that hold something to where they hold it.
void holdCarriedThings(const Person& person, const Placement& placement, Skeleton& skeleton);

// Adds the shapes of what the person carries or pushes to `body`, marked as carried.
void addCarriedThings(const Person& person, const Skeleton& skeleton, Body& body);

// Where what the person carries or pushes stands (a pushchair ahead, a suitcase
// behind, a wheelchair round them), so that one can check it goes through
// nothing. A bag or a backpack stays within the body's own.
std::vector<Footprint> carriedFootprints(const Person& person, const Placement& placement);

}  // namespace crowdscope::simcam
