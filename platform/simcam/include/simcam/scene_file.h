// Reading scenes from their YAML files (the format: platform/simcam/README.md).
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include "simcam/scene.h"

namespace crowdscope::simcam {

// One line naming the file, the line and what is wrong: "FILE:LINE: what".
class SceneError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Limits far above what any real scene needs, so that a broken or hostile file
// fails at once with a clear line instead of taking minutes and gigabytes to
// open (the room is rendered shape by shape when the camera is created).
constexpr std::size_t kMaxSceneFileBytes = 1 << 20;
constexpr std::size_t kMaxRoomShapes = 100;     // walls, windows, floor patches, boxes and pillars, each
constexpr std::size_t kMaxListEntries = 1000;   // people, a path's waypoints, each list of faults
constexpr std::size_t kMaxPathLength = 4096;    // a file path, such as the truth file's

// fileName only names the text in errors.
Scene parseScene(const std::string& text, const std::string& fileName);
Scene loadSceneFile(const std::string& path);

// The scene the camera shows when its config folder holds no scene file
// (scenes/default.yaml, built in).
const std::string& defaultSceneText();
Scene defaultScene();

}  // namespace crowdscope::simcam
