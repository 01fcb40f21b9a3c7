/*
 * Hands an Image's memory to libpng's simplified writer and turns a failure into an exception.
 */
#include "pictures/png_file.h"

#include <png.h>

#include <stdexcept>

namespace crowdscope::pictures {

void writePng(const std::string& path, const Image& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width());
  png.height = static_cast<png_uint_32>(image.height());
  png.format = PNG_FORMAT_RGB;
  // A row stride of 0 means rows without padding, which holds because Rgb is exactly three bytes.
  const bool written = png_image_write_to_file(&png, path.c_str(), 0, image.bytes(), 0, nullptr) != 0;
  const std::string why = png.message;
  png_image_free(&png);
  if (!written) throw std::runtime_error(path + ": cannot write the picture: " + why);
}

}  // namespace crowdscope::pictures
