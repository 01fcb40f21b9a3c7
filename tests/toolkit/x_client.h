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

// Where a window's inside lies on the screen, and its border.
struct Placement {
  int x = 0, y = 0, width = 0, height = 0;
  int border = 0;
};

class XClient {
 public:
  explicit XClient(const std::string& display);
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  // The mapped window with that title (in a window manager's frame or not),
  // once there is one, moved to the screen's top-left corner unless asked to
  // leave it where it opened.
  std::optional<Window> waitForWindow(const std::string& title, std::chrono::milliseconds timeout,
                                      bool moveToCorner = true);
  Placement placement(Window window);
  // Whether an EWMH window manager runs on the display.
  bool windowManagerRunning();
  int screenWidth();
  int screenHeight();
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
  std::optional<Window> findTitled(Window parent, const std::string& title, int depth);
  _XDisplay* display_ = nullptr;
};

}  // namespace crowdscope::testing
