// Text in a built-in 5 x 8 pixel font (letters 7 high, descenders below), so
// that pictures need no font file.
#pragma once

#include <string>

#include "pictures/image.h"

namespace crowdscope::pictures {

// Each glyph is 5 x 8 font pixels, drawn as scale x scale squares, one font
// pixel apart; characters other than printable ASCII show as '?'.
constexpr int kGlyphWidth = 5, kGlyphHeight = 8;

int textWidth(const std::string& text, int scale);
inline int textHeight(int scale) { return kGlyphHeight * scale; }

// (x, y) is the top left corner of the first glyph.
void drawText(Image& image, int x, int y, const std::string& text, Rgb colour, int scale);

}  // namespace crowdscope::pictures
