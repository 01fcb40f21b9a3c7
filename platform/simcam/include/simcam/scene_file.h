// Reading scenes from their YAML files (the format: platform/simcam/README.md).
#pragma once

#include <stdexcept>
#include <string>

#include "simcam/scene.h"

namespace crowdscope::simcam {

// One line naming the file, the line and what is wrong: "FILE:LINE: what".
class SceneError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// fileName only names the text in errors.
Scene parseScene(const std::string& text, const std::string& fileName);
Scene loadSceneFile(const std::string& path);

// The scene the camera shows when its config folder holds no scene file
// (scenes/default.yaml, built in).
const std::string& defaultSceneText();
Scene defaultScene();

}  // namespace crowdscope::simcam
