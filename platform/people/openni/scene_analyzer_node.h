// The scene analyzer: the floor plane of the depth node's current frame, and
// the label map of the people on it. Its map output mode is the depth node's.
#pragma once

#include "attached_generator.h"

namespace crowdscope::people {

class SceneAnalyzerNode : public AttachedGenerator, virtual public xn::ModuleSceneAnalyzer {
 public:
  explicit SceneAnalyzerNode(std::shared_ptr<FrameAnalysis> analysis);

  XnUInt32 GetDataSize() override;

  XnUInt32 GetSupportedMapOutputModesCount() override { return 1; }
  XnStatus GetSupportedMapOutputModes(XnMapOutputMode modes[], XnUInt32& count) override;
  XnStatus SetMapOutputMode(const XnMapOutputMode& mode) override;
  XnStatus GetMapOutputMode(XnMapOutputMode& mode) override;
  XnStatus RegisterToMapOutputModeChange(XnModuleStateChangedHandler handler, void* cookie,
                                         XnCallbackHandle& callback) override;
  void UnregisterFromMapOutputModeChange(XnCallbackHandle callback) override;

  const XnLabel* GetLabelMap() override;
  XnStatus GetFloor(XnPlane3D& plane) override;

 private:
  XnEventNoArgs mapOutputModeChanged_;
};

}  // namespace crowdscope::people
