/*
 * Asks the X server about the window whose GLX context is current on the calling thread, and moves
 * it. Without a current context the queries return false or an all-zero rectangle, and placing
 * does nothing.
 */
#include "ofX11Window.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

bool ofWindowManagerDoesFullScreen() {
  Display* display = glXGetCurrentDisplay();
  if (display == nullptr) return false;
  // True asks for existing atoms only: None means that nobody on this server has ever used the
  // name, so no window manager can have announced it.
  const Atom supported = XInternAtom(display, "_NET_SUPPORTED", True);
  const Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", True);
  if (supported == None || fullScreen == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(display, DefaultRootWindow(display), supported, 0, 4096, False, XA_ATOM, &type, &format,
                         &count, &left, &data) == Success &&
      data != nullptr) {
    // Xlib delivers items of format 32 as C longs, whatever their size, which matches Atom.
    const Atom* atoms = reinterpret_cast<const Atom*>(data);
    for (unsigned long i = 0; i < count && !found; ++i) found = atoms[i] == fullScreen;
  }
  if (data != nullptr) XFree(data);
  return found;
}

ofScreenRect ofCurrentWindowRect() {
  ofScreenRect rect;
  Display* display = glXGetCurrentDisplay();
  const Window window = glXGetCurrentDrawable();
  XWindowAttributes attributes;
  if (display == nullptr || window == None || !XGetWindowAttributes(display, window, &attributes)) return rect;
  Window child = None;
  // The attributes give a position relative to the parent, which may be a window manager's frame.
  // Translating the window's own (0, 0) to the root gives the place on the screen.
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &rect.x, &rect.y, &child);
  rect.width = attributes.width;
  rect.height = attributes.height;
  return rect;
}

void ofPlaceCurrentWindow(const ofScreenRect& rect) {
  Display* display = glXGetCurrentDisplay();
  const Window window = glXGetCurrentDrawable();
  if (display == nullptr || window == None) return;
  // X positions a window by the outer corner of its border, so a border of 1 would shift the
  // drawing area by one pixel.
  XSetWindowBorderWidth(display, window, 0);
  XMoveResizeWindow(display, window, rect.x, rect.y, static_cast<unsigned>(rect.width),
                    static_cast<unsigned>(rect.height));
  // Xlib buffers requests; the flush sends them now.
  XFlush(display);
}
