/*
 * Answers where a person, the camera or a world point is, by handing the work to the motion,
 * camera and projection code.
 */
#include "simcam/scene_queries.h"

#include "camera_rig.h"
#include "person_motion.h"
#include "simcam/pinhole.h"

namespace crowdscope::simcam {

bool personPosition(const Person& person, double sceneTime, FloorPoint& position) {
  const Placement placement = placePerson(person, sceneTime);
  // Written even when the person is absent, so check the result first.
  position = placement.position;
  return placement.present;
}

CameraPose cameraPoseAt(const Scene& scene, double sceneTime) { return poseAt(scene, sceneTime); }

Vec3 imagePoint(const CameraPose& pose, Vec3 world) {
  const Vec3 camera = 1000.0f * CameraRig(pose).toCamera(world);
  // Such a point has no image; callers can tell by z <= 0.
  if (camera.z <= 0) return {0, 0, camera.z};
  return realWorldToProjective(camera);
}

}  // namespace crowdscope::simcam
