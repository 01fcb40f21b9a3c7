// The analysis of one depth node's frames, shared by the scene analyzer and the
// user generator that attach to that node, so that both report the same floor
// and the same users, and each frame is analysed once.
#pragma once

#include <XnCppWrapper.h>

#include <memory>

#include "people_analyzer.h"

namespace crowdscope::people {

class FrameAnalysis {
 public:
  // The analysis of this depth node's frames, made on first use; nullptr (with
  // the reason in status) when the node's frames cannot be analysed.
  static std::shared_ptr<FrameAnalysis> of(xn::DepthGenerator& depth, XnStatus& status);

  ~FrameAnalysis();
  FrameAnalysis(const FrameAnalysis&) = delete;
  FrameAnalysis& operator=(const FrameAnalysis&) = delete;

  // Whether the depth node holds, or is about to hold, a frame other than
  // lastFrameId; timestamp receives its time.
  bool hasFrameAfter(XnUInt32 lastFrameId, XnUInt64& timestamp);

  // Brings the analysis up to the depth node's current frame. Fails, changing
  // nothing, when that frame cannot be analysed (no depth map, or a map smaller
  // than its mode says). A change of the depth node's resolution restarts the
  // analysis at the new one.
  XnStatus update();

  bool analyzedAny() const { return analyzedAny_; }
  XnUInt32 frameId() const { return frameId_; }
  XnUInt64 timestamp() const { return timestamp_; }
  const XnMapOutputMode& mode() const { return mode_; }
  const PeopleAnalyzer& analyzer() const { return *analyzer_; }
  xn::DepthGenerator& depth() { return depth_; }

 private:
  FrameAnalysis(xn::DepthGenerator& depth, const XnMapOutputMode& mode, FieldOfView fov);

  xn::DepthGenerator depth_;
  XnMapOutputMode mode_;
  std::unique_ptr<PeopleAnalyzer> analyzer_;
  bool analyzedAny_ = false;
  XnUInt32 frameId_ = 0;
  XnUInt64 timestamp_ = 0;
};

}  // namespace crowdscope::people
