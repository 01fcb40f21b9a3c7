// Writing pictures as PNG files (8-bit RGB, through libpng).
#pragma once

#include <string>

#include "pictures/image.h"

namespace crowdscope::pictures {

// Throws std::runtime_error naming the file and why it could not be written.
void writePng(const std::string& path, const Image& image);

}  // namespace crowdscope::pictures
