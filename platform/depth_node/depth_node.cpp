/*
 * Answers OpenNI's calls for a depth generator out of a FrameSource, which holds the frames and
 * knows whether it is running. A new frame or failure takes two steps: the source's thread raises
 * newData_, then the reader's UpdateData makes the pending frame the current one, which the
 * getters show. Mode, cropping and field of view are fixed, so the setters check what is asked and
 * store nothing.
 */
#include "depth_node/depth_node.h"

#include <cstring>

namespace crowdscope::depth_node {

namespace {

constexpr XnMapOutputMode kMode{kWidth, kHeight, kFramesPerSecond};

}  // namespace

DepthNode::DepthNode(std::unique_ptr<FrameSource> source, const SensorDescription& sensor)
    : sensor_(sensor), source_(std::move(source)) {
  // The handler runs on the source's thread, so whatever is registered through
  // RegisterToNewDataAvailable is called there too. It has to be set before StartGenerating can
  // start that thread.
  source_->setNewFrameHandler([this] { newData_.Raise(); });
}

XnBool DepthNode::IsCapabilitySupported(const XnChar* capability) {
  return std::strcmp(capability, XN_CAPABILITY_CROPPING) == 0;
}

XnStatus DepthNode::GetStringProperty(const XnChar* name, XnChar* value, XnUInt32 size) const {
  if (!source_->stringProperty(name, value, size)) return XN_STATUS_NO_SUCH_PROPERTY;
  return XN_STATUS_OK;
}

// For a name other than kFrameArrivalProperty, value is left as it was. With a DriverSource that
// has taken no frame yet, arrival() is a default time point and the result is 0.
XnStatus DepthNode::GetIntProperty(const XnChar* name, XnUInt64& value) const {
  if (std::strcmp(name, kFrameArrivalProperty) != 0) return XN_STATUS_NO_SUCH_PROPERTY;
  const auto sinceEpoch = source_->arrival().time_since_epoch();
  value = XnUInt64(std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count());
  return XN_STATUS_OK;
}

// A second start returns at once and raises no event. On a real start the event comes last, so a
// listener that asks IsGenerating gets the new state.
XnStatus DepthNode::StartGenerating() {
  if (source_->running()) return XN_STATUS_OK;
  source_->start();
  generationRunning_.Raise();
  return XN_STATUS_OK;
}

XnBool DepthNode::IsGenerating() { return source_->running(); }

void DepthNode::StopGenerating() {
  if (!source_->running()) return;
  source_->stop();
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
  // XnUInt64 and std::uint64_t may be different types, and a reference to one cannot bind to the
  // other, hence the local.
  std::uint64_t pendingTimestamp = 0;
  if (!source_->pending(pendingTimestamp)) return FALSE;
  timestamp = pendingTimestamp;
  return TRUE;
}

// take() speaks in OpenNI's status values: 0 is XN_STATUS_OK, and a failure's status reaches the
// reader unchanged.
XnStatus DepthNode::UpdateData() { return source_->take(); }

XnUInt32 DepthNode::GetDataSize() { return kPixels * sizeof(XnDepthPixel); }
XnUInt64 DepthNode::GetTimestamp() { return source_->timestamp(); }
XnUInt32 DepthNode::GetFrameID() { return source_->frameId(); }

XnUInt32 DepthNode::GetSupportedMapOutputModesCount() { return 1; }

// count is the room in modes on the way in and the number written on the way out; 0 fails before
// modes is touched.
XnStatus DepthNode::GetSupportedMapOutputModes(XnMapOutputMode modes[], XnUInt32& count) {
  if (count < 1) return XN_STATUS_OUTPUT_BUFFER_OVERFLOW;
  modes[0] = kMode;
  count = 1;
  return XN_STATUS_OK;
}

XnStatus DepthNode::SetMapOutputMode(const XnMapOutputMode& mode) {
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

XnStatus DepthNode::SetCropping(const XnCropping& cropping) {
  if (cropping.bEnabled) return XN_STATUS_BAD_PARAM;
  return XN_STATUS_OK;
}

XnStatus DepthNode::GetCropping(XnCropping& cropping) {
  cropping = XnCropping{FALSE, 0, 0, kWidth, kHeight};
  return XN_STATUS_OK;
}

XnStatus DepthNode::RegisterToCroppingChange(XnModuleStateChangedHandler handler, void* cookie,
                                             XnCallbackHandle& callback) {
  return cropping_.Register(handler, cookie, callback);
}

void DepthNode::UnregisterFromCroppingChange(XnCallbackHandle callback) { cropping_.Unregister(callback); }

// A take may put another buffer in place, as DriverSource does by swapping, so the pointer has to
// be fetched again after each UpdateData.
XnDepthPixel* DepthNode::GetDepthMap() { return source_->depth(); }
XnDepthPixel DepthNode::GetDeviceMaxDepth() { return sensor_.maxDepth; }

void DepthNode::GetFieldOfView(XnFieldOfView& fov) {
  fov.fHFOV = sensor_.horizontalFov;
  fov.fVFOV = sensor_.verticalFov;
}

XnStatus DepthNode::RegisterToFieldOfViewChange(XnModuleStateChangedHandler handler, void* cookie,
                                                XnCallbackHandle& callback) {
  return fieldOfView_.Register(handler, cookie, callback);
}

void DepthNode::UnregisterFromFieldOfViewChange(XnCallbackHandle callback) { fieldOfView_.Unregister(callback); }

}  // namespace crowdscope::depth_node
