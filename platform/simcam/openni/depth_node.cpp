/*
 * Answers OpenNI's calls for one fixed depth mode out of a FrameProducer, whose own thread renders
 * the frames. That thread raises newData_ when a frame is pending; the client then calls
 * UpdateData, which swaps the frame into current_, and the map, timestamp and id getters read
 * current_ until the next update. Starting and stopping raise generationRunning_ only when the
 * state changes.
 */
#include "depth_node.h"

#include "simcam/pinhole.h"

namespace crowdscope::simcam {

namespace {

constexpr XnMapOutputMode kMode{kWidth, kHeight, kFramesPerSecond};

}  // namespace

DepthNode::DepthNode(const Scene& scene) : producer_(scene, [this] { newData_.Raise(); }) {
  // OpenNI reads the map right after creation, before the first frame.
  current_.depth.assign(kPixels, 0);
}

DepthNode::~DepthNode() { producer_.stop(); }

XnStatus DepthNode::StartGenerating() {
  // A repeated start changes nothing, so it succeeds without telling the handlers.
  if (producer_.running()) return XN_STATUS_OK;
  producer_.start();
  generationRunning_.Raise();
  return XN_STATUS_OK;
}

XnBool DepthNode::IsGenerating() { return producer_.running(); }

void DepthNode::StopGenerating() {
  if (!producer_.running()) return;
  // Joins the producer's thread, so no new-data event follows; a new-data handler runs on that
  // thread and must not call this. A frame still pending is dropped and made again after a
  // restart, while current_ stays readable.
  producer_.stop();
  generationRunning_.Raise();
}

XnStatus DepthNode::RegisterToGenerationRunningChange(XnModuleStateChangedHandler handler, void* cookie,
                                                      XnCallbackHandle& callback) {
  return generationRunning_.Register(handler, cookie, callback);
}

void DepthNode::UnregisterFromGenerationRunningChange(XnCallbackHandle callback) {
  generationRunning_.Unregister(callback);
}

XnStatus DepthNode::RegisterToNewDataAvailable(XnModuleStateChangedHandler handler, void* cookie,
                                               XnCallbackHandle& callback) {
  return newData_.Register(handler, cookie, callback);
}

void DepthNode::UnregisterFromNewDataAvailable(XnCallbackHandle callback) { newData_.Unregister(callback); }

XnBool DepthNode::IsNewDataAvailable(XnUInt64& timestamp) {
  std::uint64_t pendingTimestamp = 0;
  if (!producer_.pending(pendingTimestamp)) return FALSE;
  timestamp = pendingTimestamp;
  return TRUE;
}

XnStatus DepthNode::UpdateData() { return producer_.take(current_); }

XnUInt32 DepthNode::GetDataSize() { return kPixels * sizeof(XnDepthPixel); }
XnUInt64 DepthNode::GetTimestamp() { return current_.timestamp; }
XnUInt32 DepthNode::GetFrameID() { return current_.id; }

XnUInt32 DepthNode::GetSupportedMapOutputModesCount() { return 1; }

XnStatus DepthNode::GetSupportedMapOutputModes(XnMapOutputMode modes[], XnUInt32& count) {
  // count comes in as the room in modes and goes out as the number written.
  if (count < 1) return XN_STATUS_OUTPUT_BUFFER_OVERFLOW;
  modes[0] = kMode;
  count = 1;
  return XN_STATUS_OK;
}

XnStatus DepthNode::SetMapOutputMode(const XnMapOutputMode& mode) {
  // All three values must match: 320 x 240 at 30 frames per second is refused. Nothing is stored
  // on success, as kMode is the only mode.
  const bool supported = mode.nXRes == kMode.nXRes && mode.nYRes == kMode.nYRes && mode.nFPS == kMode.nFPS;
  if (!supported) return XN_STATUS_BAD_PARAM;
  return XN_STATUS_OK;
}

XnStatus DepthNode::GetMapOutputMode(XnMapOutputMode& mode) {
  mode = kMode;
  return XN_STATUS_OK;
}

XnStatus DepthNode::RegisterToMapOutputModeChange(XnModuleStateChangedHandler handler, void* cookie,
                                                  XnCallbackHandle& callback) {
  return mapOutputMode_.Register(handler, cookie, callback);
}

void DepthNode::UnregisterFromMapOutputModeChange(XnCallbackHandle callback) { mapOutputMode_.Unregister(callback); }

// Good until the next UpdateData: taking a frame swaps buffers, so an older pointer then leads
// into one the producer will render to again.
XnDepthPixel* DepthNode::GetDepthMap() { return current_.depth.data(); }
XnDepthPixel DepthNode::GetDeviceMaxDepth() { return kMaxDepth; }

void DepthNode::GetFieldOfView(XnFieldOfView& fov) {
  fov.fHFOV = kHorizontalFov;
  fov.fVFOV = verticalFov();
}

XnStatus DepthNode::RegisterToFieldOfViewChange(XnModuleStateChangedHandler handler, void* cookie,
                                                XnCallbackHandle& callback) {
  return fieldOfView_.Register(handler, cookie, callback);
}

void DepthNode::UnregisterFromFieldOfViewChange(XnCallbackHandle callback) { fieldOfView_.Unregister(callback); }

}  // namespace crowdscope::simcam
