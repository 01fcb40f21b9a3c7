// The scripted scenes of these tests, in the simulated camera's scene format.
#pragma once

#include <string>

namespace crowdscope::testing {

// The text of scenes/<name>; empty when it cannot be read.
std::string read_scene(const std::string& name);

}  // namespace crowdscope::testing
