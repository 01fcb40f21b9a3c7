// A generated scene written as a scene file (the format: platform/simcam/README.md),
// with notes that say what is in it and what each person does.
#pragma once

#include <string>
#include <vector>

#include "simcam/scene.h"

namespace crowdscope::scenes {

struct GeneratedScene {
  simcam::Scene scene;
  std::vector<std::string> notes;      // comment lines at the top
  std::vector<std::string> furniture;  // what each box, then each pillar, is
  std::vector<std::string> changes;    // what each moving object does
  std::vector<std::string> roles;      // what each person does
};

// Lengths in centimetres, angles in tenths of a degree, times in tenths of a
// second: the values the generator draws, so that the file means exactly them.
std::string sceneText(const GeneratedScene& generated);

}  // namespace crowdscope::scenes
