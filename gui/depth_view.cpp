/*
 * Computes the grey levels, colours and scale factors of the window from arguments alone, keeping
 * no state.
 */
#include "depth_view.h"

#include "core/user_data.h"

namespace {

constexpr Rgb kColors[6] = {
    {255, 0, 0}, {0, 200, 0}, {0, 0, 255}, {200, 175, 0}, {0, 200, 255}, {255, 0, 255},
};

}  // namespace

// Relies on ViewMode being numbered 0 to 2 without gaps: Depth gives (2 + 1) % 3 = 0, which is
// Off.
ViewMode next_view_mode(ViewMode mode) { return static_cast<ViewMode>((mode + 1) % 3); }

unsigned char depth_grey(XnDepthPixel depth, XnUInt16 maxDepth) {
  if (maxDepth == 0) return 0;
  // Beyond the maximum the quotient would wrap in 8 bits and show far as near.
  if (depth >= maxDepth) return 255;
  // Multiplied before dividing to keep the precision: 5000 of 10000 gives 1275000 / 10000 = 127.
  return static_cast<unsigned char>(static_cast<int>(depth) * 255 / maxDepth);
}

void fill_depth_picture(const XnDepthPixel* depth, XnUInt16 maxDepth, unsigned char* pixels) {
  for (int i = 0; i < kMapPixels; ++i) pixels[i] = depth_grey(depth[i], maxDepth);
}

// User 7 shares the colour of user 1; a number below 1 could give a negative index.
Rgb user_color(int userNumber) { return kColors[(userNumber - 1) % 6]; }

ViewScale view_scale(int windowWidth, int windowHeight) {
  return {static_cast<float>(windowWidth) / 640.0f, static_cast<float>(windowHeight) / 480.0f};
}
