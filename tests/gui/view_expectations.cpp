/*
 * Turns a user's position and box into half-open frame rectangles that the overlays may cover, and
 * marks these off in a map with one flag per pixel, so that picture comparisons skip them. The box
 * lines are then counted inside the same rectangles.
 */
#include "view_expectations.h"

#include <algorithm>

namespace crowdscope::testing {

// With left at 100, the left line's area is columns 99 to 101.
UserOverlay overlay_of(const UserData& u) {
  UserOverlay overlay;
  overlay.marker = {u.cx, u.cy, u.cx + 10, u.cy + 10};
  overlay.number = {u.cx - 12, u.cy - 28, u.cx + 12, u.cy - 6};
  overlay.leftLine = {u.left - 1, u.top - 1, u.left + 2, u.bottom + 2};
  overlay.rightLine = {u.right - 1, u.top - 1, u.right + 2, u.bottom + 2};
  overlay.topLine = {u.left - 1, u.top - 1, u.right + 2, u.top + 2};
  overlay.bottomLine = {u.left - 1, u.bottom - 1, u.right + 2, u.bottom + 2};
  return overlay;
}

std::vector<Rect> areas_of(const UserOverlay& o) {
  return {o.marker, o.number, o.leftLine, o.rightLine, o.topLine, o.bottomLine};
}

FreeArea::FreeArea(const std::vector<Rect>& covered) : free_(kMapPixels, true) {
  for (const Rect& r : covered) {
    // Clamped to the map: a marker at cx 635 would reach column 644, but only 635 to 639 are
    // marked.
    for (int y = std::max(r.y0, 0); y < std::min(r.y1, kMapHeight); ++y) {
      for (int x = std::max(r.x0, 0); x < std::min(r.x1, kMapWidth); ++x) {
        free_[static_cast<size_t>(y) * kMapWidth + x] = false;
      }
    }
  }
}

int line_pixels(const Screenshot& shot, const Pixel& colour, const Rect& slack, bool vertical) {
  int best = 0;
  // For a left side at 100 the slack starts at 99, so columns 99 and 100 are tried.
  for (int offset = 0; offset < 2; ++offset) {
    // The line itself is the middle of the three: try it and the one before.
    const Rect line = vertical ? Rect{slack.x0 + offset, slack.y0 + 1, slack.x0 + offset + 1, slack.y1 - 1}
                               : Rect{slack.x0 + 1, slack.y0 + offset, slack.x1 - 1, slack.y0 + offset + 1};
    best = std::max(best, shot.count(colour, line.x0, line.y0, line.x1, line.y1));
  }
  return best;
}

}  // namespace crowdscope::testing
