// Pictures of the frames in which something starts to go wrong: the truth's
// people beside the module's labels, each over the frame's depth, with what
// went wrong in the caption. A fault that lasts gets one picture, of its first
// frame; a switch is new each time.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "pictures/depth_colours.h"
#include "scorer.h"

namespace crowdscope::evaluate {

class FaultPictures {
 public:
  // At most this many pictures of one scene, the earliest.
  static constexpr int kMaxPictures = 100;

  // Writes folder/frame-NNNNNN.png, naming the scene's file in a title.
  FaultPictures(const std::string& folder, const std::string& sceneName, pictures::DepthScale scale);

  // Throws std::runtime_error when a picture cannot be written.
  void add(const TruthFrame& truth, const uint16_t* labels, const uint16_t* depth, const FrameFaults& faults);

 private:
  std::string folder_;
  std::string sceneName_;
  pictures::DepthScale scale_;
  std::set<uint32_t> lastFaults_;  // of the frame before
  int written_ = 0;
};

}  // namespace crowdscope::evaluate
