/*
 * Passes the depth node's new-data event on to this node's listeners; UpdateData then updates the
 * shared analysis and copies its frame id and time. Each new frame is taken once: a repeated
 * UpdateData on the same id returns before tookFrame(). The generating flag drives only its own
 * change event, and updates do not depend on it.
 */
#include "attached_generator.h"

#include <utility>

namespace crowdscope::people {

AttachedGenerator::AttachedGenerator(std::shared_ptr<FrameAnalysis> analysis)
    : analysis_(std::move(analysis)) {}

// The registration carries a raw pointer to this object, so it must end while analysis_ is still
// held.
AttachedGenerator::~AttachedGenerator() {
  if (depthDataCallback_ != nullptr) {
    analysis_->depth().UnregisterFromNewDataAvailable(depthDataCallback_);
  }
}

XnStatus AttachedGenerator::init() {
  return analysis_->depth().RegisterToNewDataAvailable(onDepthData, this, depthDataCallback_);
}

// A new depth frame is new data for this node too.
void XN_CALLBACK_TYPE AttachedGenerator::onDepthData(xn::ProductionNode&, void* cookie) {
  static_cast<AttachedGenerator*>(cookie)->newDataAvailable_.Raise();
}

XnStatus AttachedGenerator::StartGenerating() {
  // A repeated start raises nothing; the flag is set first so that handlers read the new state.
  if (!generating_) {
    generating_ = true;
    generationRunningChanged_.Raise();
  }
  return XN_STATUS_OK;
}

void AttachedGenerator::StopGenerating() {
  if (generating_) {
    generating_ = false;
    generationRunningChanged_.Raise();
  }
}

XnStatus AttachedGenerator::RegisterToGenerationRunningChange(XnModuleStateChangedHandler handler,
                                                              void* cookie,
                                                              XnCallbackHandle& callback) {
  return generationRunningChanged_.Register(handler, cookie, callback);
}

void AttachedGenerator::UnregisterFromGenerationRunningChange(XnCallbackHandle callback) {
  generationRunningChanged_.Unregister(callback);
}

XnStatus AttachedGenerator::RegisterToNewDataAvailable(XnModuleStateChangedHandler handler,
                                                       void* cookie, XnCallbackHandle& callback) {
  return newDataAvailable_.Register(handler, cookie, callback);
}

void AttachedGenerator::UnregisterFromNewDataAvailable(XnCallbackHandle callback) {
  newDataAvailable_.Unregister(callback);
}

XnBool AttachedGenerator::IsNewDataAvailable(XnUInt64& timestamp) {
  const bool pending = analysis_->hasFrameAfter(frameId_, timestamp);
  return pending || !tookAny_;
}

XnStatus AttachedGenerator::UpdateData() {
  const XnStatus status = analysis_->update();
  if (status != XN_STATUS_OK) return status;
  // frameId_ starts at 0, so without tookAny_ a first frame with id 0 would be skipped.
  if (isCurrent()) return XN_STATUS_OK;
  tookAny_ = true;
  frameId_ = analysis_->frameId();
  timestamp_ = analysis_->timestamp();
  // Comes last so that an override finds the new id and time in place.
  tookFrame();
  return XN_STATUS_OK;
}

}  // namespace crowdscope::people
