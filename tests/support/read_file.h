// A whole file as it is on disk, byte for byte; empty when it cannot be read.
#pragma once

#include <string>

namespace crowdscope::testing {

std::string readFile(const std::string& path);

}  // namespace crowdscope::testing
