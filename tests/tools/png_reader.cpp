/*
 * Decodes a PNG with libpng's simplified interface into a packed RGB buffer and copies that into
 * an Image pixel by pixel. Failures to open or decode become exceptions that name the file.
 */
#include "png_reader.h"

#include <png.h>

#include <stdexcept>
#include <vector>

namespace crowdscope::testing {

pictures::Image readPng(const std::string& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) throw std::runtime_error(path + ": " + png.message);
  // Set after the header is read, which fills in the file's own format, and before the size is
  // computed from it: three bytes a pixel.
  png.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> bytes(PNG_IMAGE_SIZE(png));
  const bool read = png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr) != 0;
  const std::string why = png.message;
  png_image_free(&png);
  if (!read) throw std::runtime_error(path + ": " + why);

  pictures::Image image(static_cast<int>(png.width), static_cast<int>(png.height));
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // Rows are packed without padding. In a picture 3 wide, the pixel at x 1, y 2 starts at byte
      // (2 * 3 + 1) * 3 = 21.
      const std::uint8_t* pixel = &bytes[(static_cast<std::size_t>(y) * image.width() + x) * 3];
      image.at(x, y) = {pixel[0], pixel[1], pixel[2]};
    }
  }
  return image;
}

}  // namespace crowdscope::testing
