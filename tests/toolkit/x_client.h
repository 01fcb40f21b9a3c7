// A client connection to a test's X server: finds the program's window, reads
// its pixels back, and sends it keys, clicks, a new size and the close request.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;

namespace crowdscope::testing {

// An X window id (Xlib's Window), kept free of Xlib's macros here.
using Window = unsigned long;

struct Pixel {
  int r, g, b;
  bool operator==(const Pixel& other) const {
    return r == other.r && g == other.g && b == other.b;
  }
};

struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<Pixel> pixels;  // row-major, row 0 at the top
  const Pixel& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // How many pixels of the rectangle [x0, x1) x [y0, y1) have the colour.
  int count(const Pixel& colour, int x0, int y0, int x1, int y1) const;
};

class XClient {
 public:
  explicit XClient(const std::string& display);
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  // The mapped top-level window with that title, once there is one, moved to
  // the screen's top-left corner.
  std::optional<Window> waitForWindow(const std::string& title, std::chrono::milliseconds timeout);
  // Whether any top-level window is mapped at all.
  bool anyWindowMapped();
  std::string title(Window window);

  // The window's pixels as the X server holds them; empty when it has none.
  Screenshot capture(Window window);

  // Types the key (an X keysym) into the window through XTEST, with Shift held if asked.
  void typeKey(Window window, unsigned long keysym, bool shift = false);
  // Presses and releases a mouse button at a point of the window.
  void click(Window window, int x, int y, unsigned button);
  void resize(Window window, int width, int height);
  // Asks the window to close, as a window manager does (WM_DELETE_WINDOW).
  void requestClose(Window window);

 private:
  std::vector<Window> topLevelWindows();
  _XDisplay* display_ = nullptr;
};

}  // namespace crowdscope::testing
