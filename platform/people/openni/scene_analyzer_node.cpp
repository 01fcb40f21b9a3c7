/*
 * Answers OpenNI's scene queries from the analysis shared through AttachedGenerator. Labels, their
 * size and the floor come from the analyzer's last analysed frame, while the output mode is asked
 * of the depth node itself at each call. Nothing here computes or stores a result of its own.
 */
#include "scene_analyzer_node.h"

#include <utility>

namespace crowdscope::people {

SceneAnalyzerNode::SceneAnalyzerNode(std::shared_ptr<FrameAnalysis> analysis)
    : AttachedGenerator(std::move(analysis)) {}

// Measured by the analyzer, whose labels GetLabelMap hands out, so size and map agree: 640 x 480
// two-byte labels make 614400 bytes.
XnUInt32 SceneAnalyzerNode::GetDataSize() {
  const PeopleAnalyzer& analyzer = analysis().analyzer();
  return static_cast<XnUInt32>(analyzer.width() * analyzer.height() * sizeof(XnLabel));
}

XnStatus SceneAnalyzerNode::GetSupportedMapOutputModes(XnMapOutputMode modes[], XnUInt32& count) {
  if (modes == nullptr) return XN_STATUS_NULL_OUTPUT_PTR;
  // count comes in as the room in modes and goes out as the number of modes, here 1.
  if (count < 1) return XN_STATUS_OUTPUT_BUFFER_OVERFLOW;
  count = 1;
  return GetMapOutputMode(modes[0]);
}

// The labels come at the depth node's resolution and rate, so that is the one
// mode this node accepts.
XnStatus SceneAnalyzerNode::SetMapOutputMode(const XnMapOutputMode& mode) {
  XnMapOutputMode depthMode{};
  const XnStatus status = GetMapOutputMode(depthMode);
  if (status != XN_STATUS_OK) return status;
  // Accepting changes nothing. With the depth node at 640 x 480 and 30 frames a second, a request
  // for 320 x 240, or for another rate, is refused.
  if (mode.nXRes != depthMode.nXRes || mode.nYRes != depthMode.nYRes ||
      mode.nFPS != depthMode.nFPS) {
    return XN_STATUS_BAD_PARAM;
  }
  return XN_STATUS_OK;
}

XnStatus SceneAnalyzerNode::GetMapOutputMode(XnMapOutputMode& mode) {
  return analysis().depth().GetMapOutputMode(mode);
}

XnStatus SceneAnalyzerNode::RegisterToMapOutputModeChange(XnModuleStateChangedHandler handler,
                                                          void* cookie,
                                                          XnCallbackHandle& callback) {
  return mapOutputModeChanged_.Register(handler, cookie, callback);
}

void SceneAnalyzerNode::UnregisterFromMapOutputModeChange(XnCallbackHandle callback) {
  mapOutputModeChanged_.Unregister(callback);
}

// Hands out the analyzer's pointer, not a copy. update() replaces the analyzer when the depth
// resolution changes, so callers should fetch the pointer again after each update.
const XnLabel* SceneAnalyzerNode::GetLabelMap() { return analysis().analyzer().labels(); }

XnStatus SceneAnalyzerNode::GetFloor(XnPlane3D& plane) {
  const PeopleAnalyzer& analyzer = analysis().analyzer();
  // Without a floor the caller's plane is left untouched.
  if (!analyzer.hasFloor()) return XN_STATUS_NO_MATCH;
  const Plane& floor = analyzer.floor();
  plane.vNormal = {floor.normal.x, floor.normal.y, floor.normal.z};
  plane.ptPoint = {floor.point.x, floor.point.y, floor.point.z};
  return XN_STATUS_OK;
}

}  // namespace crowdscope::people
