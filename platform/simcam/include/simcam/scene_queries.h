// Questions about a scene that tools answer without rendering it, such as a
// scene generator checking where people walk and whether the camera sees them.
#pragma once

#include "simcam/geometry.h"
#include "simcam/scene.h"

namespace crowdscope::simcam {

// Where the person stands at a scene time (before any `loop` wraps it): false
// while they are not in the scene.
bool personPosition(const Person& person, double sceneTime, FloorPoint& position);

// The camera's pose at a scene time, after the bumps up to then.
CameraPose cameraPoseAt(const Scene& scene, double sceneTime);

// Where a world point (metres) shows in the image of a camera with this pose:
// column and row in pixels, depth along the optical axis in millimetres (zero or
// less: beside or behind the camera, and column and row mean nothing).
Vec3 imagePoint(const CameraPose& pose, Vec3 world);

}  // namespace crowdscope::simcam
