// The pure parts of the depth view: the grey levels of the two pictures, the
// users' colours, the view-mode cycle and the scale onto the window.
#pragma once

#include <XnTypes.h>

enum ViewMode { Off = 0, Labels = 1, Depth = 2 };

// 'd' steps Depth -> Off -> Labels -> Depth.
ViewMode next_view_mode(ViewMode mode);

// depth x 255 / maxDepth in integers: 0 (no reading) is black, the device's
// maximum and anything beyond it white. A maximum of 0 gives black.
unsigned char depth_grey(XnDepthPixel depth, XnUInt16 maxDepth);
// The depth picture of a whole 640 x 480 map.
void fill_depth_picture(const XnDepthPixel* depth, XnUInt16 maxDepth, unsigned char* pixels);

// User L (1 to 16) is grey L x 8; background and labels above 16 are white.
inline unsigned char label_grey(XnLabel label) {
  return label >= 1 && label <= 16 ? static_cast<unsigned char>(label * 8) : 255;
}

struct Rgb {
  int r, g, b;
};
// The colour of user number n (1 to 16): six colours in turn.
Rgb user_color(int userNumber);

// The scale that maps the 640 x 480 frame onto the whole window.
struct ViewScale {
  float x, y;
};
ViewScale view_scale(int windowWidth, int windowHeight);
