// What freeglut does not offer for the full screen without a window manager:
// the X window behind the current GLUT window (found through GLX), placed
// exactly, and whether a window manager that does full screen is running.
#pragma once

struct ofScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// Whether a running window manager announces full screen (_NET_WM_STATE_FULLSCREEN).
bool ofWindowManagerDoesFullScreen();

// The current window's drawing area on the screen.
ofScreenRect ofCurrentWindowRect();

// Moves and sizes the current window's drawing area to the rectangle, without
// a border. Only for use without a window manager, which would place it itself.
void ofPlaceCurrentWindow(const ofScreenRect& rect);
