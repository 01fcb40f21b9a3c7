// What the scene analyzer and the user generator have in common: both follow the
// depth node they were created on, take each of its frames in UpdateData, and
// report that frame's time and id as their own.
#pragma once

#include <XnCppWrapper.h>
#include <XnEventT.h>
#include <XnModuleCppInterface.h>

#include <memory>

#include "frame_analysis.h"

namespace crowdscope::people {

class AttachedGenerator : virtual public xn::ModuleGenerator {
 public:
  // Registers for the depth node's new-data event; a failure fails the creation.
  XnStatus init();

  XnStatus StartGenerating() override;
  XnBool IsGenerating() override { return generating_; }
  void StopGenerating() override;
  XnStatus RegisterToGenerationRunningChange(XnModuleStateChangedHandler handler, void* cookie,
                                             XnCallbackHandle& callback) override;
  void UnregisterFromGenerationRunningChange(XnCallbackHandle callback) override;
  XnStatus RegisterToNewDataAvailable(XnModuleStateChangedHandler handler, void* cookie,
                                      XnCallbackHandle& callback) override;
  void UnregisterFromNewDataAvailable(XnCallbackHandle callback) override;
  XnBool IsNewDataAvailable(XnUInt64& timestamp) override;
  XnStatus UpdateData() override;
  XnUInt64 GetTimestamp() override { return timestamp_; }
  XnUInt32 GetFrameID() override { return frameId_; }

 protected:
  explicit AttachedGenerator(std::shared_ptr<FrameAnalysis> analysis);
  ~AttachedGenerator() override;

  // Called after UpdateData took a frame that this node had not seen.
  virtual void tookFrame() {}

  FrameAnalysis& analysis() { return *analysis_; }
  const FrameAnalysis& analysis() const { return *analysis_; }
  // Whether this node took the frame the depth node holds now.
  bool isCurrent() const { return tookAny_ && frameId_ == analysis_->frameId(); }

 private:
  static void XN_CALLBACK_TYPE onDepthData(xn::ProductionNode& depth, void* cookie);

  std::shared_ptr<FrameAnalysis> analysis_;
  XnCallbackHandle depthDataCallback_ = nullptr;
  XnEventNoArgs generationRunningChanged_;
  XnEventNoArgs newDataAvailable_;
  bool generating_ = false;
  bool tookAny_ = false;
  XnUInt32 frameId_ = 0;
  XnUInt64 timestamp_ = 0;
};

}  // namespace crowdscope::people
