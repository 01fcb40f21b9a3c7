#include "camera_rig.h"

namespace crowdscope::simcam {

namespace {


// Roll about the optical axis first, then tilt downwards about the camera's x
// axis, then pan about the vertical.
Rotation orientation(const CameraPose& pose) {
  const float tilt = pose.tilt * kRadiansPerDegree;
  const float roll = pose.roll * kRadiansPerDegree;
  const float pan = pose.pan * kRadiansPerDegree;
  const Rotation tilted{{1, 0, 0}, {0, std::cos(tilt), std::sin(tilt)}, {0, -std::sin(tilt), std::cos(tilt)}};
  // Clockwise seen from behind: the camera's x axis turns downwards.
  const Rotation rolled{{std::cos(roll), -std::sin(roll), 0}, {std::sin(roll), std::cos(roll), 0}, {0, 0, 1}};
  // Clockwise seen from above: the optical axis turns to the camera's right.
  const Rotation panned{{std::cos(pan), 0, -std::sin(pan)}, {0, 1, 0}, {std::sin(pan), 0, std::cos(pan)}};
  const Rotation inner{tilted.apply(rolled.x), tilted.apply(rolled.y), tilted.apply(rolled.z)};
  return {panned.apply(inner.x), panned.apply(inner.y), panned.apply(inner.z)};
}

}  // namespace

CameraPose poseAt(const Scene& scene, double sceneTime) {
  CameraPose pose = scene.camera;
  for (const CameraBump& bump : scene.cameraBumps) {
    if (bump.time > sceneTime) break;
    pose.tilt += bump.tilt;
    pose.roll += bump.roll;
    pose.pan += bump.pan;
  }
  return pose;
}

CameraRig::CameraRig(const CameraPose& pose)
    : position_{0, pose.height, 0},
      cameraToWorld_(orientation(pose)),
      columnStep_(static_cast<float>(1.0 / focalLength()) * cameraToWorld_.x),
      rowStep_(static_cast<float>(-1.0 / focalLength()) * cameraToWorld_.y) {}

Vec3 CameraRig::rowStart(int row) const {
  const float f = static_cast<float>(focalLength());
  return toWorldDirection({-kPrincipalColumn / f, (kPrincipalRow - static_cast<float>(row)) / f, 1.0f});
}

}  // namespace crowdscope::simcam
