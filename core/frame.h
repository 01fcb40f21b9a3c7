// Frame analysis: wait for the sensor's next frame, keep its time and floor,
// fetch its maps.
#pragma once

#include "core/sensor_nodes.h"

#include <XnTypes.h>

// What the analysis keeps from frame to frame. floorOrigin is the sensor origin
// projected onto the floor, recomputed in every frame with a floor.
struct FrameState {
  XnUInt64 timestamp = 0;
  XnPlane3D floorPlane{};
  bool floorAvailable = false;
  XnVector3D floorOrigin{};
  bool unusableFloorReported = false;  // the warning of such a plane is given once
};

// Read-only views of the library's 640 x 480 maps of the current frame, valid
// until the next wait.
struct FrameMaps {
  const XnDepthPixel* depth = nullptr;
  const XnLabel* labels = nullptr;
};

// Orthogonal projection of p onto the plane, in float, with the normal as the
// library gives it (not normalised again).
void project_on_plane(const XnPlane3D& plane, const XnVector3D& p, XnVector3D* out);

// A plane the floor positions can be computed from: a finite point and a
// normal of finite, non-zero length (in float). Any other plane counts as no
// floor.
bool usable_floor(const XnPlane3D& plane);

// Which clock a program shows: the label map's frame time (terminal tracker) or
// the depth generator's (graphical tracker); both are the same frame's.
enum class TimestampSource { LabelMap, DepthGenerator };

// Waits for the next depth frame and analyses it into state and maps. Returns
// false, changing nothing, when the wait fails (after a "WARNING: update - ..."
// line) or when the frame lacks a 640 x 480 label or depth map.
bool analyse_frame(SensorNodes& nodes, TimestampSource clock, FrameState& state, FrameMaps* maps);
