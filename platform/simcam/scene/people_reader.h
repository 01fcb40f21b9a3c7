// Reading the `people` of a scene file.
#pragma once

#include <yaml-cpp/yaml.h>

#include <vector>

#include "simcam/scene.h"
#include "yaml_reader.h"

namespace crowdscope::simcam {

// The people under the root's `people` key (none without it); throws SceneError.
std::vector<Person> readPeople(const YamlReader& reader, const YAML::Node& root);

}  // namespace crowdscope::simcam
