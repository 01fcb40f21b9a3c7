// Immediate drawing in the current transform (window pixels, y downwards, at
// the start of each draw()).
#pragma once

// The transform of the start of each draw(): one unit per window pixel, origin
// at the top-left corner, y downwards, over the whole window.
void ofSetupScreen();

// The current colour, fully opaque; images and text are modulated by it.
void ofSetColor(int r, int g, int b);
void ofScale(float sx, float sy, float sz);
// A filled rectangle with its top-left corner at (x, y).
void ofRect(float x, float y, float width, float height);
void ofLine(float x1, float y1, float x2, float y2);
// The colour the window is cleared to before every draw().
void ofBackground(int r, int g, int b);
