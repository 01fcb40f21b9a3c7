#include "pictures/depth_colours.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "pictures/text.h"

namespace crowdscope::pictures {

namespace {

std::uint8_t byte(double value) { return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255)); }

// The "Turbo" rainbow (Mikhailov, Google, 2019) in its polynomial form: bright,
// even steps of lightness, readable without a legend for near and far.
Rgb turbo(double x) {
  const double r = 0.13572138 + x * (4.61539260 + x * (-42.66032258 + x * (132.13108234 + x * (-152.94239396 + x * 59.28637943))));
  const double g = 0.09140261 + x * (2.19418839 + x * (4.84296658 + x * (-14.18503333 + x * (4.27729857 + x * 2.82956604))));
  const double b = 0.10667330 + x * (12.64194608 + x * (-60.58204836 + x * (110.36276771 + x * (-89.90310912 + x * 27.34824973))));
  return {byte(r), byte(g), byte(b)};
}

// 0 at the nearest end of the scale, 1 at the farthest.
double farness(std::uint16_t depth, DepthScale scale) {
  const double span = std::max(1.0, double(scale.farthest) - double(scale.nearest));
  return std::clamp((double(depth) - scale.nearest) / span, 0.0, 1.0);
}

Rgb scaled(Rgb colour, double factor) {
  return {byte(colour.r / 255.0 * factor), byte(colour.g / 255.0 * factor), byte(colour.b / 255.0 * factor)};
}

// A number that stays readable on any colour: light glyphs on a dark outline.
void drawOutlinedText(Image& image, int x, int y, const std::string& text, int scale) {
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) drawText(image, x + dx * scale, y + dy * scale, text, {0, 0, 0}, scale);
  }
  drawText(image, x, y, text, {255, 255, 255}, scale);
}

// Shading that shows the shape of surfaces whose colours are alike (a person
// before the floor at the same depth): lit from the upper left, and a dark line
// where the depth jumps, as along the outline of a body.
double relief(const std::uint16_t* depth, int width, int height, int column, int row) {
  const int i = row * width + column;
  if (depth[i] == 0) return 1;
  auto at = [&](int c, int r) {
    const std::uint16_t d = depth[std::clamp(r, 0, height - 1) * width + std::clamp(c, 0, width - 1)];
    return d == 0 ? double(depth[i]) : double(d);
  };
  const double here = depth[i];
  // Over two pixels each way, so that the sensor's noise does not turn into grain.
  const double across = (at(column + 2, row) - at(column - 2, row)) / here;
  const double down = (at(column, row + 2) - at(column, row - 2)) / here;
  if (std::max(std::abs(across), std::abs(down)) > 0.12) return 0.55;
  return std::clamp(1.0 + 1.5 * (down - across), 0.75, 1.15);
}

}  // namespace

Rgb depthColour(std::uint16_t depth, DepthScale scale) {
  if (depth == 0) return kNoReading;
  // Turbo's darkest ends are left out, so that no reading stays the only black.
  return turbo(0.95 - 0.85 * farness(depth, scale));
}

Rgb idColour(int id) {
  // Distinct colours after Sasha Trubetskoy's list, without the greys.
  static constexpr Rgb kColours[] = {
      {230, 25, 75},  {60, 180, 75},   {255, 225, 25},  {0, 130, 200},   {245, 130, 48},
      {145, 30, 180}, {70, 240, 240},  {240, 50, 230},  {210, 245, 60},  {250, 190, 212},
      {0, 128, 128},  {220, 190, 255}, {170, 110, 40},  {255, 250, 200}, {128, 0, 0},
      {170, 255, 195}, {128, 128, 0},  {255, 215, 180}, {0, 0, 128},
  };
  constexpr int count = sizeof(kColours) / sizeof(kColours[0]);
  return kColours[((id - 1) % count + count) % count];
}

Image depthPicture(const std::uint16_t* depth, int width, int height, DepthScale scale) {
  Image image(width, height);
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const int i = row * width + column;
      image.at(column, row) = scaled(depthColour(depth[i], scale), relief(depth, width, height, column, row));
    }
  }
  return image;
}

Image idMapPicture(const std::uint16_t* ids, const std::uint16_t* depth, int width, int height, DepthScale scale,
                   const std::uint16_t* movedObjects) {
  struct Centre {
    double column = 0, row = 0, count = 0;
  };
  constexpr Rgb sand{214, 178, 96};
  std::map<int, Centre> centres, objectCentres;
  Image image(width, height);
  for (int row = 0; row < height; ++row) {
    for (int column = 0; column < width; ++column) {
      const int i = row * width + column;
      if (depth[i] == 0) continue;  // stays kNoReading
      // Nearer is lighter, in the room's greys and in an id's colour alike.
      const double light = 1.0 - 0.55 * farness(depth[i], scale);
      if (ids[i] == 0 && movedObjects != nullptr && movedObjects[i] != 0) {
        const std::uint8_t grey = byte(0.15 + 0.55 * light);
        image.at(column, row) = (column + row) / 4 % 2 == 0 ? scaled(sand, 0.45 + 0.55 * light) : Rgb{grey, grey, grey};
        Centre& centre = objectCentres[movedObjects[i]];
        centre.column += column;
        centre.row += row;
        centre.count += 1;
      } else if (ids[i] == 0) {
        const std::uint8_t grey = byte(0.15 + 0.55 * light);
        image.at(column, row) = {grey, grey, grey};
      } else {
        image.at(column, row) = scaled(idColour(ids[i]), 0.45 + 0.55 * light);
        Centre& centre = centres[ids[i]];
        centre.column += column;
        centre.row += row;
        centre.count += 1;
      }
    }
  }
  constexpr int textScale = 2;
  const auto label = [&](const std::map<int, Centre>& labelled, const std::string& prefix) {
    for (const auto& [id, centre] : labelled) {
      const std::string number = prefix + std::to_string(id);
      drawOutlinedText(image, static_cast<int>(centre.column / centre.count) - textWidth(number, textScale) / 2,
                       static_cast<int>(centre.row / centre.count) - textHeight(textScale) / 2, number, textScale);
    }
  };
  label(objectCentres, "#");
  label(centres, "");
  return image;
}

Image depthLegend(DepthScale scale, int width) {
  constexpr int textScale = 2, barHeight = 12, tick = 4, gap = 3;
  constexpr Rgb background{32, 32, 32}, ink{230, 230, 230};
  const std::string noReading = "no reading";
  const int swatch = textHeight(textScale) + 2;
  const int barWidth = std::max(16, width - swatch - textWidth(noReading, textScale) - 4 * 8);
  Image legend(width, barHeight + tick + gap + textHeight(textScale), background);

  for (int x = 0; x < barWidth; ++x) {
    const double depth = scale.nearest + (double(scale.farthest) - scale.nearest) * x / (barWidth - 1);
    legend.fill(x, 0, 1, barHeight, depthColour(static_cast<std::uint16_t>(std::lround(depth)), scale));
  }
  const double pixelsPerMillimetre = (barWidth - 1) / std::max(1.0, double(scale.farthest) - scale.nearest);
  for (unsigned metre = (scale.nearest + 999) / 1000; metre * 1000 <= scale.farthest; ++metre) {
    const int x = static_cast<int>(std::lround((metre * 1000.0 - scale.nearest) * pixelsPerMillimetre));
    legend.fill(x, barHeight, 1, tick, ink);
    const std::string label = std::to_string(metre) + (metre * 1000 + 1000 > scale.farthest ? " m" : "");
    const int left = std::clamp(x - textWidth(std::to_string(metre), textScale) / 2, 0, barWidth - 1);
    drawText(legend, left, barHeight + tick + gap, label, ink, textScale);
  }

  const int swatchLeft = barWidth + 3 * 8;
  legend.fill(swatchLeft - 1, 0, swatch + 2, swatch + 2, ink);  // a light frame round the black
  legend.fill(swatchLeft, 1, swatch, swatch, kNoReading);
  drawText(legend, swatchLeft + swatch + 8, 2, noReading, ink, textScale);
  return legend;
}

}  // namespace crowdscope::pictures
