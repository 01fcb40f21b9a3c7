// A plain RGB picture in memory, for the tools' pictures of depth frames.
#pragma once

#include <cstdint>
#include <vector>

namespace crowdscope::pictures {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

inline bool operator==(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
inline bool operator!=(Rgb a, Rgb b) { return !(a == b); }

// Pixels in rows from the top, three bytes each. Drawing outside is clipped.
class Image {
 public:
  Image(int width, int height, Rgb background = {});

  int width() const { return width_; }
  int height() const { return height_; }
  Rgb& at(int x, int y) { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
  Rgb at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
  const std::uint8_t* bytes() const { return &pixels_.front().r; }

  void fill(int x, int y, int width, int height, Rgb colour);
  void paste(const Image& picture, int x, int y);

 private:
  int width_, height_;
  std::vector<Rgb> pixels_;
};

static_assert(sizeof(Rgb) == 3, "an image's pixels are packed RGB bytes");

}  // namespace crowdscope::pictures
