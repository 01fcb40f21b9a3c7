// What the window should show for a reference frame, and the parts of it that
// the overlays (marker, number, box, warning square, timestamp) may cover.
#pragma once

#include <vector>

#include "core/user_data.h"
#include "reference_run.h"
#include "x_client.h"

namespace crowdscope::testing {

inline constexpr Pixel kWhite{255, 255, 255};
inline constexpr Pixel kRed{255, 0, 0};
inline constexpr Pixel kDarkRed{180, 0, 0};

struct Rect {
  int x0, y0, x1, y1;  // [x0, x1) x [y0, y1), frame pixels
};

// Where a user's marker, number and box lie (the box lines with a pixel of
// slack on either side, the number with the room its glyphs may take).
struct UserOverlay {
  Rect marker, number, leftLine, rightLine, topLine, bottomLine;
};
UserOverlay overlay_of(const UserData& user);

inline constexpr Rect kFloorSquare{16, 16, 32, 32};
inline constexpr Rect kTimestampArea{0, 454, 200, 480};

// The frame's pixels that none of the given areas covers.
class FreeArea {
 public:
  explicit FreeArea(const std::vector<Rect>& covered);
  bool free(int x, int y) const { return free_[static_cast<size_t>(y) * kMapWidth + x]; }

 private:
  std::vector<bool> free_;
};
std::vector<Rect> areas_of(const UserOverlay& overlay);

// How many free pixels of the 640 x 480 shot differ from the expected picture.
template <typename ExpectedGrey>
int mismatches(const Screenshot& shot, const FreeArea& area, ExpectedGrey&& grey) {
  int wrong = 0;
  for (int y = 0; y < kMapHeight; ++y) {
    for (int x = 0; x < kMapWidth; ++x) {
      if (!area.free(x, y)) continue;
      const int g = grey(y * kMapWidth + x);
      wrong += !(shot.at(x, y) == Pixel{g, g, g});
    }
  }
  return wrong;
}

// The most pixels of the colour on either of two neighbouring columns (or rows)
// of a box line: GL rasterises a line on a pixel border to one side of it.
int line_pixels(const Screenshot& shot, const Pixel& colour, const Rect& slack, bool vertical);

}  // namespace crowdscope::testing
