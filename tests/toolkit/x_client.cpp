/*
 * Drives and inspects another program's window over one Xlib connection, which the constructor
 * opens and the destructor closes. Searches walk the window tree down from the root, and the id
 * they yield is what the other calls take. Title, placement and capture give an empty or default
 * result when the window cannot be queried. The calls that move, resize or send input end in
 * XSync: the server has handled the request when they return, though the program that owns the
 * window may react later.
 */
#include "x_client.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>

#include "child_process.h"

namespace crowdscope::testing {

namespace {

// A window may go away between a query and the next request: such errors are
// expected here and must not end the test process.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

// Brings one colour channel down to the lowest bits. Mask and shift move together, so a mask of
// 0xff0000 ends as 0xff with a shift of 16, and the value 0x123456 gives 0x12. A mask of zero
// stops the loop at once and gives 0.
int channel(unsigned long value, unsigned long mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return static_cast<int>((value >> shift) & mask);
}

}  // namespace

// Relies on the rectangle lying inside the picture, since at() does no range check. An empty or
// inverted rectangle counts 0.
int Screenshot::count(const Pixel& colour, int x0, int y0, int x1, int y1) const {
  int found = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) found += at(x, y) == colour;
  }
  return found;
}

XClient::XClient(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
  if (display_ == nullptr) throw std::runtime_error("cannot open X display " + display);
  // Xlib's default handler ends the process on a protocol error. The handler is one per process,
  // so this replaces it for every connection, not just this one.
  XSetErrorHandler(ignoreXError);
}

XClient::~XClient() { XCloseDisplay(display_); }

std::vector<Window> XClient::topLevelWindows() {
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  std::vector<Window> windows;
  if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count; ++i) {
      XWindowAttributes attributes;
      // Only viewable windows count: a window that is gone by now fails the query and is skipped
      // like an unmapped one.
      if (XGetWindowAttributes(display_, children[i], &attributes) &&
          attributes.map_state == IsViewable) {
        windows.push_back(children[i]);
      }
    }
    XFree(children);
  }
  return windows;
}

std::string XClient::title(Window window) {
  char* name = nullptr;
  std::string text;
  if (XFetchName(display_, window, &name) && name != nullptr) {
    text = name;
    XFree(name);
  }
  return text;
}

bool XClient::anyWindowMapped() { return !topLevelWindows().empty(); }

// Searches depth first and checks the parent before its children. A depth of 0 looks at the parent
// alone, and the first match ends the loops on all levels.
std::optional<Window> XClient::findTitled(Window parent, const std::string& windowTitle, int depth) {
  if (title(parent) == windowTitle) return parent;
  if (depth == 0) return std::nullopt;
  Window root = 0;
  Window grandparent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  std::optional<Window> found;
  if (XQueryTree(display_, parent, &root, &grandparent, &children, &count)) {
    for (unsigned i = 0; i < count && !found; ++i) found = findTitled(children[i], windowTitle, depth - 1);
    XFree(children);
  }
  return found;
}

std::optional<Window> XClient::waitForWindow(const std::string& windowTitle,
                                             std::chrono::milliseconds timeout, bool moveToCorner) {
  std::optional<Window> found;
  waitUntil(timeout, [&] {
    // A window manager puts the window into a frame of its own.
    for (const Window window : topLevelWindows()) {
      // Depth 2 reaches the top-level window, its children and its grandchildren, so a titled
      // window is found inside a frame too. A frame that carries the same title itself is returned
      // first.
      if (!found) found = findTitled(window, windowTitle, 2);
    }
    return found.has_value();
  });
  if (found && moveToCorner) {
    // A window partly off the screen cannot be read back, such as one made
    // larger in the middle of the screen: the corner leaves it room.
    XMoveWindow(display_, *found, 0, 0);
    XSync(display_, False);
  }
  return found;
}

Placement XClient::placement(Window window) {
  Placement placement;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display_, window, &attributes)) return placement;
  Window child = 0;
  // The attributes give a position relative to the parent, which may be a frame. Translating the
  // window's own point 0, 0 to the root gives the screen position of its inside, without the
  // border.
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &placement.x, &placement.y, &child);
  placement.width = attributes.width;
  placement.height = attributes.height;
  placement.border = attributes.border_width;
  return placement;
}

bool XClient::windowManagerRunning() {
  const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  // Asks for one item of type WINDOW. A missing property or one of another type also returns
  // Success but with no items, hence the check of the count.
  const bool running = XGetWindowProperty(display_, DefaultRootWindow(display_), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &count, &left, &data) == Success &&
                       count == 1;
  if (data != nullptr) XFree(data);
  return running;
}

int XClient::screenWidth() { return DisplayWidth(display_, DefaultScreen(display_)); }

int XClient::screenHeight() { return DisplayHeight(display_, DefaultScreen(display_)); }

Screenshot XClient::capture(Window window) {
  Screenshot shot;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display_, window, &attributes)) return shot;
  XImage* image = XGetImage(display_, window, 0, 0, attributes.width, attributes.height,
                            AllPlanes, ZPixmap);
  // XGetImage fails for a window that is not viewable or lies partly off the screen; the shot then
  // stays 0 x 0 without pixels.
  if (image == nullptr) return shot;
  shot.width = attributes.width;
  shot.height = attributes.height;
  shot.pixels.reserve(static_cast<size_t>(shot.width) * shot.height);
  // Rows outside, columns inside: this is the order that Screenshot::at() counts on.
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const unsigned long value = XGetPixel(image, x, y);
      shot.pixels.push_back({channel(value, image->red_mask), channel(value, image->green_mask),
                             channel(value, image->blue_mask)});
    }
  }
  XDestroyImage(image);
  return shot;
}

void XClient::typeKey(Window window, unsigned long keysym, bool shift) {
  // XTEST keys name no window: the server delivers them to whichever has the focus, so the focus
  // must be set first.
  XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
  // Key events carry keycodes, which depend on the server's keyboard mapping, so the keysyms are
  // looked up there.
  const KeyCode shiftKey = XKeysymToKeycode(display_, XK_Shift_L);
  const KeyCode key = XKeysymToKeycode(display_, keysym);
  // Shift goes down before the key and up after it, so that it is held for the whole stroke and
  // does not stay down for the next one.
  if (shift) XTestFakeKeyEvent(display_, shiftKey, True, CurrentTime);
  XTestFakeKeyEvent(display_, key, True, CurrentTime);
  XTestFakeKeyEvent(display_, key, False, CurrentTime);
  if (shift) XTestFakeKeyEvent(display_, shiftKey, False, CurrentTime);
  XSync(display_, False);
}

void XClient::click(Window window, int x, int y, unsigned button) {
  int rootX = 0;
  int rootY = 0;
  Window child = 0;
  XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &rootX, &rootY,
                        &child);
  // The button event carries no position and acts where the pointer is, so the pointer moves
  // first, in root coordinates.
  XTestFakeMotionEvent(display_, DefaultScreen(display_), rootX, rootY, CurrentTime);
  XTestFakeButtonEvent(display_, button, True, CurrentTime);
  XTestFakeButtonEvent(display_, button, False, CurrentTime);
  XSync(display_, False);
}

void XClient::resize(Window window, int width, int height) {
  XResizeWindow(display_, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(display_, False);
}

void XClient::requestClose(Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  // Format 32 makes the receiver read the data as the longs in data.l.
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window. That client
  // decides whether to close, so the window may still be there on return.
  XSendEvent(display_, window, False, NoEventMask, &event);
  XSync(display_, False);
}

}  // namespace crowdscope::testing
