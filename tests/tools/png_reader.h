// Reads a PNG file back through libpng, to check the pictures the tools write.
#pragma once

#include <string>

#include "pictures/image.h"

namespace crowdscope::testing {

// Throws std::runtime_error when the file is no readable PNG.
pictures::Image readPng(const std::string& path);

}  // namespace crowdscope::testing
