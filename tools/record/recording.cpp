/*
 * Brings OpenNI up in the constructor, notes the ID and time of each new frame while the recorder
 * writes it, and closes everything in finish(). The list of frames is what ties the recording to
 * the ground truth: after the shutdown it selects and renumbers the camera's records. A failed
 * start leaves its reason in error_, and ok() must hold before recordNextFrame() is called.
 */
#include "recording.h"

#include <XnCodecIDs.h>

#include "depth_node/frame_source.h"
#include "simcam/node_properties.h"

namespace crowdscope::record {

namespace {

constexpr std::uint64_t kFrameMicroseconds = 1000000 / depth_node::kFramesPerSecond;

std::string stringProperty(XnNodeHandle node, const char* name) {
  XnChar value[4096] = "";
  if (xnGetStringProperty(node, name, value, sizeof value) != XN_STATUS_OK) return "";
  return value;
}

}  // namespace

std::string Recording::step(const char* what, XnStatus status) {
  return std::string("cannot ") + what + ": " + xnGetStatusString(status);
}

Recording::Recording(const std::string& path) : path_(path) {
  const XnMapOutputMode mode{depth_node::kWidth, depth_node::kHeight, depth_node::kFramesPerSecond};
  XnStatus status = xnInit(&context_);
  if (status != XN_STATUS_OK) {
    // With no context, finish() returns at once and shuts nothing down.
    context_ = nullptr;
    error_ = step("start OpenNI", status);
    return;
  }
  // The chain stops at the first failure, so error_ names that step and the handles of later steps
  // stay null.
  if ((status = xnCreateDepthGenerator(context_, &depth_, nullptr, nullptr)) != XN_STATUS_OK) {
    error_ = step("create the depth generator", status);
  } else if ((status = xnSetMapOutputMode(depth_, &mode)) != XN_STATUS_OK) {
    error_ = step("set the depth mode 640 x 480 at 30 frames per second", status);
  } else if ((status = xnCreateRecorder(context_, "oni", &recorder_)) != XN_STATUS_OK) {
    error_ = step("create OpenNI's recorder (is libnimRecorder registered?)", status);
  } else if ((status = xnSetRecorderDestination(recorder_, XN_RECORD_MEDIUM_FILE, path.c_str())) != XN_STATUS_OK) {
    error_ = step(("write " + path).c_str(), status);
  } else if ((status = xnAddNodeToRecording(recorder_, depth_, XN_CODEC_16Z)) != XN_STATUS_OK) {
    error_ = step("record the depth generator (is libnimCodecs registered?)", status);
  } else if ((status = xnStartGeneratingAll(context_)) != XN_STATUS_OK) {
    error_ = step("start generating", status);
  }
  if (!ok()) return;
  truthPath_ = stringProperty(depth_, simcam::kTruthPathProperty);
  personMapPath_ = stringProperty(depth_, simcam::kPersonMapPathProperty);
}

Recording::~Recording() { finish(); }

XnStatus Recording::recordNextFrame() {
  const XnUInt32 before = xnGetFrameID(depth_);
  const XnStatus status = xnWaitOneUpdateAll(context_, depth_);
  // A wait can succeed without new depth; comparing IDs keeps such a repeat out of frames_, whose
  // order numbers the copied truth.
  if (status == XN_STATUS_OK && xnGetFrameID(depth_) != before) {
    frames_.push_back({xnGetFrameID(depth_), xnGetTimestamp(depth_)});
  }
  return status;
}

std::uint64_t Recording::duration() const {
  if (frames_.empty()) return 0;
  // The last frame's own length is added: frames at 0, 33333 and 66666 last 99999 at 30 per
  // second.
  return frames_.back().cameraTimestamp - frames_.front().cameraTimestamp + kFrameMicroseconds;
}

std::string Recording::finish() {
  // A second call, as from the destructor after an explicit finish(), ends here, so the truth is
  // copied once at most.
  if (context_ == nullptr) return "";
  if (recorder_ != nullptr) xnProductionNodeRelease(recorder_);
  recorder_ = nullptr;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#pragma GCC diagnostic ignored "-Wattribute-warning"
  xnShutdown(context_);
#pragma GCC diagnostic pop
  context_ = nullptr;
  if (!ok() || (truthPath_.empty() && personMapPath_.empty())) return "";
  return copyTruth(truthPath_, personMapPath_, frames_, truthPath_.empty() ? "" : path_ + ".truth",
                   personMapPath_.empty() ? "" : path_ + ".personmap");
}

}  // namespace crowdscope::record
