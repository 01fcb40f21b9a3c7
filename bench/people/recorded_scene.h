// Frames of a scene rendered once by the simulated camera's renderer, with
// their ground truth, so that every pipeline sees the very same frames.
#pragma once

#include <string>
#include <vector>

#include "scorer.h"
#include "simcam/renderer.h"

namespace crowdscope::bench {

struct RecordedScene {
  std::string name;
  std::vector<simcam::Frame> frames;
  evaluate::FloorPlane floor;
};

// Renders frames first..first + count - 1 of the scene (30 a second).
RecordedScene recordScene(const std::string& name, const std::string& sceneText, int first, int count);

}  // namespace crowdscope::bench
