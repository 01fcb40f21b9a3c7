// One picture of a frame: panels side by side, each under its title, and a
// caption line and the depth legend below them.
//
//   using namespace crowdscope::pictures;
//   const DepthScale scale{500, 8000};
//   std::vector<Panel> panels;
//   panels.push_back({"depth", depthPicture(depth, 640, 480, scale)});
//   panels.push_back({"truth: people", idMapPicture(personIds, depth, 640, 480, scale)});
//   writePng("frame.png", framePicture(panels, "crowd.yaml  t 12.50 s  frame 375", scale));
#pragma once

#include <string>
#include <vector>

#include "pictures/depth_colours.h"
#include "pictures/image.h"

namespace crowdscope::pictures {

struct Panel {
  std::string title;
  Image image;
};

// Around and between the panels; above each panel its title; below them the
// caption and the legend.
constexpr int kFrameMargin = 8;
constexpr int kTitleHeight = 24;
constexpr int kFooterHeight = 72;

// The picture is kFrameMargin + the panels' widths, each followed by
// kFrameMargin, wide, and kTitleHeight + the tallest panel + kFooterHeight high.
Image framePicture(const std::vector<Panel>& panels, const std::string& caption, DepthScale scale);

}  // namespace crowdscope::pictures
