// Runs the simulated camera, unpaced, and this module through OpenNI over a
// scene, and scores the module's floor and users against the camera's ground
// truth.
#pragma once

#include <string>

#include "scorer.h"

namespace crowdscope::evaluate {

struct Evaluation {
  Report report;
  int failedWaits = 0;
  double meanMicroseconds = 0;  // the analysis of one frame, on this thread
  double maxMicroseconds = 0;
};

// frames 0: the scene's loop, or 20 seconds when it has none. Throws
// std::runtime_error with the reason when the scene cannot be run.
Evaluation evaluateScene(const std::string& sceneText, int frames = 0);

}  // namespace crowdscope::evaluate
