/*
 * Lays out one picture in two passes: the panels are measured first, because an Image has a fixed
 * size, then titles, panels, caption and legend are drawn from left to right and top to bottom.
 */
#include "pictures/frame_picture.h"

#include <algorithm>
#include <stdexcept>

#include "pictures/text.h"

namespace crowdscope::pictures {

namespace {

constexpr Rgb kBackground{32, 32, 32}, kInk{230, 230, 230};
constexpr int kTextScale = 2;

}  // namespace

Image framePicture(const std::vector<Panel>& panels, const std::string& caption, DepthScale scale) {
  if (panels.empty()) throw std::invalid_argument("a frame picture needs at least one panel");
  // The width starts with the left margin and each panel adds its own right one: two panels 640
  // wide give 8 + 648 + 648 = 1304.
  int width = kFrameMargin, panelHeight = 0;
  for (const Panel& panel : panels) {
    width += panel.image.width() + kFrameMargin;
    panelHeight = std::max(panelHeight, panel.image.height());
  }
  Image picture(width, kTitleHeight + panelHeight + kFooterHeight, kBackground);

  const int titleTop = (kTitleHeight - textHeight(kTextScale)) / 2;
  int left = kFrameMargin;
  for (const Panel& panel : panels) {
    drawText(picture, left, titleTop, panel.title, kInk, kTextScale);
    picture.paste(panel.image, left, kTitleHeight);
    left += panel.image.width() + kFrameMargin;
  }

  const int footerTop = kTitleHeight + panelHeight + kFrameMargin;
  drawText(picture, kFrameMargin, footerTop, caption, kInk, kTextScale);
  const int legendWidth = std::min(width - 2 * kFrameMargin, 760);
  // Text at scale 2 is 16 high, so the legend starts 8 + 16 + 8 = 32 into the footer and, being 35
  // high, ends at 67 of its 72.
  picture.paste(depthLegend(scale, legendWidth), kFrameMargin, footerTop + textHeight(kTextScale) + kFrameMargin);
  return picture;
}

}  // namespace crowdscope::pictures
