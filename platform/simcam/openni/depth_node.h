// The simulated camera as OpenNI sees it: a depth generator of 640 x 480 at 30
// frames per second that shows what its FrameProducer renders.
#pragma once

#include <XnEventT.h>
#include <XnModuleCppInterface.h>

#include "frame_producer.h"
#include "simcam/scene.h"

namespace crowdscope::simcam {

class DepthNode : public virtual xn::ModuleDepthGenerator {
 public:
  explicit DepthNode(const Scene& scene);  // throws std::runtime_error (truth files)
  ~DepthNode() override;                    // the producer thread is joined here

  // Generator
  XnStatus StartGenerating() override;
  XnBool IsGenerating() override;
  void StopGenerating() override;
  XnStatus RegisterToGenerationRunningChange(XnModuleStateChangedHandler handler, void* cookie,
                                             XnCallbackHandle& callback) override;
  void UnregisterFromGenerationRunningChange(XnCallbackHandle callback) override;
  XnStatus RegisterToNewDataAvailable(XnModuleStateChangedHandler handler, void* cookie,
                                      XnCallbackHandle& callback) override;
  void UnregisterFromNewDataAvailable(XnCallbackHandle callback) override;
  XnBool IsNewDataAvailable(XnUInt64& timestamp) override;
  XnStatus UpdateData() override;
  XnUInt32 GetDataSize() override;
  XnUInt64 GetTimestamp() override;
  XnUInt32 GetFrameID() override;

  // Map generator
  XnUInt32 GetSupportedMapOutputModesCount() override;
  XnStatus GetSupportedMapOutputModes(XnMapOutputMode modes[], XnUInt32& count) override;
  XnStatus SetMapOutputMode(const XnMapOutputMode& mode) override;
  XnStatus GetMapOutputMode(XnMapOutputMode& mode) override;
  XnStatus RegisterToMapOutputModeChange(XnModuleStateChangedHandler handler, void* cookie,
                                         XnCallbackHandle& callback) override;
  void UnregisterFromMapOutputModeChange(XnCallbackHandle callback) override;

  // Depth generator
  XnDepthPixel* GetDepthMap() override;
  XnDepthPixel GetDeviceMaxDepth() override;
  void GetFieldOfView(XnFieldOfView& fov) override;
  XnStatus RegisterToFieldOfViewChange(XnModuleStateChangedHandler handler, void* cookie,
                                       XnCallbackHandle& callback) override;
  void UnregisterFromFieldOfViewChange(XnCallbackHandle callback) override;

 private:
  // Declared before the producer, whose thread raises newData_: they outlive it.
  XnEventNoArgs newData_;
  XnEventNoArgs generationRunning_;
  XnEventNoArgs mapOutputMode_;  // never raised: the mode cannot change
  XnEventNoArgs fieldOfView_;    // never raised: the optics are fixed
  Frame current_;                // read only by OpenNI's thread
  FrameProducer producer_;
};

}  // namespace crowdscope::simcam
