// A depth generator as OpenNI sees it: 640 x 480 at 30 frames per second,
// showing the frames of its FrameSource. The simulated camera and the camera
// bridges are each one of these with a source of their own.
#pragma once

#include <XnEventT.h>
#include <XnModuleCppInterface.h>

#include <memory>

#include "depth_node/frame_source.h"

namespace crowdscope::depth_node {

// An integer property of the node (xnGetIntProperty): when the current frame
// came from its source, in nanoseconds of the process's steady clock; for
// measuring the way from a camera's frame to the depth map a reader gets.
constexpr char kFrameArrivalProperty[] = "crowdscope.FrameArrival";

class DepthNode : public virtual xn::ModuleDepthGenerator, public virtual xn::ModuleCroppingInterface {
 public:
  DepthNode(std::unique_ptr<FrameSource> source, const SensorDescription& sensor);
  ~DepthNode() override = default;  // the source goes first: its threads are joined

  // Production node
  XnBool IsCapabilitySupported(const XnChar* capability) override;
  XnStatus GetStringProperty(const XnChar* name, XnChar* value, XnUInt32 size) const override;
  XnStatus GetIntProperty(const XnChar* name, XnUInt64& value) const override;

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
  xn::ModuleCroppingInterface* GetCroppingInterface() override { return this; }

  // Cropping: the whole picture only. Offered so that recordings of this node
  // carry their cropping, which OpenNI 2's file player needs to play them.
  XnStatus SetCropping(const XnCropping& cropping) override;
  XnStatus GetCropping(XnCropping& cropping) override;
  XnStatus RegisterToCroppingChange(XnModuleStateChangedHandler handler, void* cookie,
                                    XnCallbackHandle& callback) override;
  void UnregisterFromCroppingChange(XnCallbackHandle callback) override;

  // Depth generator
  XnDepthPixel* GetDepthMap() override;
  XnDepthPixel GetDeviceMaxDepth() override;
  void GetFieldOfView(XnFieldOfView& fov) override;
  XnStatus RegisterToFieldOfViewChange(XnModuleStateChangedHandler handler, void* cookie,
                                       XnCallbackHandle& callback) override;
  void UnregisterFromFieldOfViewChange(XnCallbackHandle callback) override;

 private:
  // Declared before the source, whose thread raises newData_: they outlive it.
  XnEventNoArgs newData_;
  XnEventNoArgs generationRunning_;
  XnEventNoArgs mapOutputMode_;  // never raised: the mode cannot change
  XnEventNoArgs cropping_;       // never raised: there is no cropping
  XnEventNoArgs fieldOfView_;    // never raised: the optics are fixed
  const SensorDescription sensor_;
  std::unique_ptr<FrameSource> source_;
};

}  // namespace crowdscope::depth_node
