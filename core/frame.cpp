/*
 * analyse_frame takes one frame from the sensor through a chain of checks: the wait, the two maps'
 * sizes, then the floor. State and maps are written only after both maps have passed, so a refused
 * frame leaves the previous values standing. A floor that usable_floor rejects does not refuse the
 * frame; it only clears floorAvailable.
 */
#include "core/frame.h"

#include "core/console.h"
#include "core/status.h"
#include "core/user_data.h"

#include <XnOpenNI.h>

#include <cmath>

void project_on_plane(const XnPlane3D& plane, const XnVector3D& p, XnVector3D* out) {
  const XnVector3D& n = plane.vNormal;
  const XnVector3D& point = plane.ptPoint;
  // The signed distance from the plane along a unit normal. For a floor through (0, -1000, 0) with
  // normal (0, 1, 0), the origin gives d = 1000 and lands on (0, -1000, 0).
  const float d = ((p.X - point.X) * n.X + (p.Y - point.Y) * n.Y) + (p.Z - point.Z) * n.Z;
  out->X = p.X - n.X * d;
  out->Y = p.Y - n.Y * d;
  out->Z = p.Z - n.Z * d;
}

namespace {

bool is_finite(const XnVector3D& v) { return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z); }

bool is_full_frame(XnUInt32 width, XnUInt32 height) {
  return width == static_cast<XnUInt32>(kMapWidth) && height == static_cast<XnUInt32>(kMapHeight);
}

const XnDepthPixel* full_depth_map(XnNodeHandle depthGenerator) {
  XnMapOutputMode mode;
  if (xnGetMapOutputMode(depthGenerator, &mode) != XN_STATUS_OK) return nullptr;
  // The size is checked before the pointer is handed out, because the row scan reads the full map
  // width whatever the sensor's mode.
  if (!is_full_frame(mode.nXRes, mode.nYRes)) return nullptr;
  return xnGetDepthMap(depthGenerator);
}

}  // namespace

bool usable_floor(const XnPlane3D& plane) {
  // The squared length also refuses normals so short or so long that the
  // projection would come out as zero or infinite.
  const XnVector3D& n = plane.vNormal;
  // In float, a lone component of 1e-30 squares to zero and one of 1e20 to infinity; a NaN also
  // fails the test below.
  const float squaredLength = n.X * n.X + n.Y * n.Y + n.Z * n.Z;
  return std::isfinite(squaredLength) && squaredLength > 0.0f && is_finite(plane.ptPoint);
}

bool analyse_frame(SensorNodes& nodes, TimestampSource clock, FrameState& state, FrameMaps* maps) {
  if (warn_on_status(xnWaitOneUpdateAll(nodes.context, nodes.depthGenerator), "update")) {
    return false;
  }
  SceneMetaData& scene = nodes.sceneMetaData;
  const XnLabel* labels = nullptr;
  // User 0 asks for the labels of all users in one map.
  if (xnGetUserPixels(nodes.userGenerator, 0, &scene.scene) == XN_STATUS_OK &&
      is_full_frame(scene.map.Res.X, scene.map.Res.Y)) {
    labels = scene.scene.pData;
  }
  const XnDepthPixel* depth = full_depth_map(nodes.depthGenerator);
  if (labels == nullptr || depth == nullptr) return false;

  state.timestamp = clock == TimestampSource::LabelMap ? scene.output.nTimestamp
                                                       : xnGetTimestamp(nodes.depthGenerator);
  XnPlane3D floor;
  state.floorAvailable = xnGetFloor(nodes.sceneAnalyzer, &floor) == XN_STATUS_OK;
  if (state.floorAvailable && !usable_floor(floor)) {
    state.floorAvailable = false;
    if (!state.unusableFloorReported) {
      // The flag takes the print's result, so a warning that standard output had no room for is
      // tried again at the next such frame.
      state.unusableFloorReported = print_if_ready(
          "WARNING: the scene analyzer gives a floor plane without a usable normal or point; frames with such a "
          "plane count as frames without a floor.\n");
    }
  }
  if (state.floorAvailable) {
    // Frames without a floor leave the last usable plane and origin in place; floorAvailable tells
    // whether they belong to this frame.
    state.floorPlane = floor;
    const XnVector3D sensorOrigin{0.0f, 0.0f, 0.0f};
    project_on_plane(state.floorPlane, sensorOrigin, &state.floorOrigin);
  }
  maps->depth = depth;
  maps->labels = labels;
  return true;
}
