/*
 * Holds the pixels in one row-by-row array and does the clipping in fill and paste, since at()
 * checks no bounds. The constructor refuses empty sizes, so bytes() has a first pixel to point to.
 */
#include "pictures/image.h"

#include <algorithm>
#include <stdexcept>

namespace crowdscope::pictures {

Image::Image(int width, int height, Rgb background) : width_(width), height_(height) {
  if (width < 1 || height < 1) throw std::invalid_argument("a picture needs at least one pixel");
  pixels_.assign(static_cast<std::size_t>(width) * height, background);
}

void Image::fill(int x, int y, int width, int height, Rgb colour) {
  const int left = std::max(x, 0), right = std::min(x + width, width_);
  const int top = std::max(y, 0), bottom = std::min(y + height, height_);
  for (int row = top; row < bottom; ++row) {
    for (int column = left; column < right; ++column) at(column, row) = colour;
  }
}

void Image::paste(const Image& picture, int x, int y) {
  const int left = std::max(x, 0), right = std::min(x + picture.width(), width_);
  const int top = std::max(y, 0), bottom = std::min(y + picture.height(), height_);
  for (int row = top; row < bottom; ++row) {
    // Subtracting x and y leads back to the source pixel: pasted at x = -3, column 0 here takes
    // the source's column 3.
    for (int column = left; column < right; ++column) at(column, row) = picture.at(column - x, row - y);
  }
}

}  // namespace crowdscope::pictures
