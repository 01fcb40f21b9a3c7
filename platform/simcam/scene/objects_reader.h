// Reading the moving `objects` of a scene file.
#pragma once

#include <yaml-cpp/yaml.h>

#include <vector>

#include "simcam/scene.h"
#include "yaml_reader.h"

namespace crowdscope::simcam {

// The objects under the root's `objects` key (none without it); throws SceneError.
std::vector<MovingObject> readObjects(const YamlReader& reader, const YAML::Node& root);

}  // namespace crowdscope::simcam
