// Where the camera stands and how it is turned: maps pixels to world rays and world
// points to the camera's axes. World lengths are metres.
#pragma once

#include "simcam/geometry.h"
#include "simcam/pinhole.h"
#include "simcam/scene.h"

namespace crowdscope::simcam {

// The scene's camera pose at scene time t, after the bumps up to then.
CameraPose poseAt(const Scene& scene, double sceneTime);

class CameraRig {
 public:
  explicit CameraRig(const CameraPose& pose);

  Vec3 position() const { return position_; }

  // The world direction through a pixel, scaled so that its length along the
  // optical axis is 1: the ray parameter of a hit is the depth in metres.
  Vec3 rowStart(int row) const;
  Vec3 columnStep() const { return columnStep_; }
  // rowStart(row) is rowStart(0) + row * rowStep(), but for rounding.
  Vec3 rowStep() const { return rowStep_; }
  Vec3 ray(int column, int row) const { return rowStart(row) + static_cast<float>(column) * columnStep_; }

  // A world point in the camera's axes (metres; x right, y up, z forward).
  Vec3 toCamera(Vec3 world) const { return cameraToWorld_.applyInverse(world - position_); }
  // A direction of the camera's axes in the world.
  Vec3 toWorldDirection(Vec3 camera) const { return cameraToWorld_.apply(camera); }

 private:
  Vec3 position_;
  Rotation cameraToWorld_;
  Vec3 columnStep_;
  Vec3 rowStep_;
};

}  // namespace crowdscope::simcam
