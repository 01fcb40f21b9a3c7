// The GLUT window and its event loop (freeglut).
#pragma once

#include <string>

#include "ofFramePacer.h"
#include "ofX11Window.h"

class ofBaseApp;

class ofAppGlutWindow {
 public:
  ofAppGlutWindow() = default;
  ~ofAppGlutWindow();
  ofAppGlutWindow(const ofAppGlutWindow&) = delete;
  ofAppGlutWindow& operator=(const ofAppGlutWindow&) = delete;

  // Opens the window with a drawing area of width x height (mode: ofWindowMode).
  void setupOpenGL(int width, int height, int screenMode);
  void setWindowTitle(const std::string& title);
  void setFrameRate(int framesPerSecond);
  int getWidth() const;
  int getHeight() const;
  // Takes effect at the next redraw.
  void toggleFullscreen() { fullscreenRequested_ = !fullscreenRequested_; }

  // Connects the event handlers, calls setup() and one update(), then runs the
  // event loop: pacing, update(), clear, draw(), swap. Returns when the window
  // has been closed, or at the loop's next turn after requestExit().
  void runApp(ofBaseApp* app);
  void requestExit() { exitRequested_ = true; }

 private:
  static void onDisplay();
  static void onIdle();
  static void onReshape(int width, int height);
  static void onKeyDown(unsigned char key, int x, int y);
  static void onKeyUp(unsigned char key, int x, int y);
  static void onSpecialKeyDown(int key, int x, int y);
  static void onSpecialKeyUp(int key, int x, int y);
  static void onMouseButton(int button, int state, int x, int y);
  static void onMouseDrag(int x, int y);
  static void onMouseMove(int x, int y);

  void applyFullscreenRequest();

  ofFramePacer pacer_;
  int requestedWidth_ = 0;
  int requestedHeight_ = 0;
  int windowedX_ = 0;  // freeglut's place of the window before full screen
  int windowedY_ = 0;
  ofScreenRect windowed_;  // the same on the screen, for the way without a window manager
  bool fullscreen_ = false;
  bool managedFullscreen_ = false;  // by the window manager, rather than placed by hand
  bool fullscreenRequested_ = false;
  bool restoreWindowedGeometry_ = false;
  bool exitRequested_ = false;
  int pressedButton_ = 0;
};
