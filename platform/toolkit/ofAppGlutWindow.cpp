#include "ofAppGlutWindow.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "ofBaseApp.h"
#include "ofConstants.h"
#include "ofGraphics.h"
#include "ofX11Window.h"

namespace {

// GLUT callbacks carry no user data: the loop's window and application.
ofAppGlutWindow* loopWindow = nullptr;
ofBaseApp* loopApp = nullptr;

// Special keys are passed on above the 256 character codes.
constexpr int kSpecialKeyOffset = 256;

}  // namespace

ofAppGlutWindow::~ofAppGlutWindow() {
  if (loopWindow == this) {
    loopWindow = nullptr;
    loopApp = nullptr;
  }
}

void ofAppGlutWindow::setupOpenGL(int width, int height, int screenMode) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    std::fprintf(stderr,
                 "%s: no display to open the window on: set DISPLAY to a running X server "
                 "(or start the program under xvfb-run)\n",
                 program_invocation_short_name);
    std::exit(1);
  }
  int argc = 1;
  char* argv[] = {program_invocation_short_name, nullptr};
  glutInit(&argc, argv);
  // Closing the window makes the event loop return; the loop's caller then ends
  // the process normally.
  glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
  glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE);
  glutInitWindowSize(width, height);
  // In the middle of the screen: without a window manager freeglut's default
  // place puts the top row and left column off the screen.
  const int screenWidth = glutGet(GLUT_SCREEN_WIDTH);
  const int screenHeight = glutGet(GLUT_SCREEN_HEIGHT);
  glutInitWindowPosition(std::max(0, (screenWidth - width) / 2), std::max(0, (screenHeight - height) / 2));
  glutCreateWindow("");
  requestedWidth_ = width;
  requestedHeight_ = height;
  if (screenMode == OF_FULLSCREEN) toggleFullscreen();
}

void ofAppGlutWindow::setWindowTitle(const std::string& title) { glutSetWindowTitle(title.c_str()); }

void ofAppGlutWindow::setFrameRate(int framesPerSecond) { pacer_.setFrameRate(framesPerSecond); }

int ofAppGlutWindow::getWidth() const { return glutGet(GLUT_WINDOW_WIDTH); }

int ofAppGlutWindow::getHeight() const { return glutGet(GLUT_WINDOW_HEIGHT); }

void ofAppGlutWindow::runApp(ofBaseApp* app) {
  loopWindow = this;
  loopApp = app;
  glutDisplayFunc(onDisplay);
  glutIdleFunc(onIdle);
  glutReshapeFunc(onReshape);
  glutKeyboardFunc(onKeyDown);
  glutKeyboardUpFunc(onKeyUp);
  glutSpecialFunc(onSpecialKeyDown);
  glutSpecialUpFunc(onSpecialKeyUp);
  glutMouseFunc(onMouseButton);
  glutMotionFunc(onMouseDrag);
  glutPassiveMotionFunc(onMouseMove);

  app->setup();
  pacer_.frameStarted(ofFramePacer::Clock::now());
  app->update();
  // Returns once the window is closed and freeglut has let go of it. (Ending
  // the process from inside freeglut's own window teardown would have it tear
  // the window down twice.)
  glutMainLoop();
  loopWindow = nullptr;
  loopApp = nullptr;
}

void ofAppGlutWindow::applyFullscreenRequest() {
  if (restoreWindowedGeometry_) {
    // freeglut has left full screen by now, back at the size the user last
    // gave the window: return to the size asked for and the former place.
    restoreWindowedGeometry_ = false;
    glutReshapeWindow(requestedWidth_, requestedHeight_);
    glutPositionWindow(windowedX_, windowedY_);
  }
  if (!fullscreenRequested_) return;
  fullscreenRequested_ = false;
  if (!fullscreen_) {
    // freeglut's own full screen without a window manager misses the screen
    // by the window's place (or a pixel): the window is placed exactly instead.
    managedFullscreen_ = ofWindowManagerDoesFullScreen();
    windowed_ = ofCurrentWindowRect();
    windowedX_ = glutGet(GLUT_WINDOW_X);
    windowedY_ = glutGet(GLUT_WINDOW_Y);
    if (managedFullscreen_) {
      glutFullScreen();
    } else {
      ofPlaceCurrentWindow({0, 0, glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT)});
    }
  } else if (managedFullscreen_) {
    glutLeaveFullScreen();
    restoreWindowedGeometry_ = true;
  } else {
    ofPlaceCurrentWindow({windowed_.x, windowed_.y, requestedWidth_, requestedHeight_});
  }
  fullscreen_ = !fullscreen_;
}

void ofAppGlutWindow::onDisplay() {
  if (loopWindow == nullptr) return;
  loopWindow->applyFullscreenRequest();
  ofSetupScreen();
  glClear(GL_COLOR_BUFFER_BIT);
  loopApp->draw();
  glutSwapBuffers();
}

void ofAppGlutWindow::onIdle() {
  if (loopWindow == nullptr) return;
  if (loopWindow->exitRequested_) {
    // As a closed window does: the loop returns once freeglut has let go.
    glutLeaveMainLoop();
    return;
  }
  loopWindow->pacer_.paceNextFrame();
  loopApp->update();
  glutPostRedisplay();
}

void ofAppGlutWindow::onReshape(int width, int height) {
  if (loopApp != nullptr) loopApp->windowResized(width, height);
}

void ofAppGlutWindow::onKeyDown(unsigned char key, int /*x*/, int /*y*/) {
  if (loopApp != nullptr) loopApp->keyPressed(key);
}

void ofAppGlutWindow::onKeyUp(unsigned char key, int /*x*/, int /*y*/) {
  if (loopApp != nullptr) loopApp->keyReleased(key);
}

void ofAppGlutWindow::onSpecialKeyDown(int key, int /*x*/, int /*y*/) {
  if (loopApp != nullptr) loopApp->keyPressed(kSpecialKeyOffset + key);
}

void ofAppGlutWindow::onSpecialKeyUp(int key, int /*x*/, int /*y*/) {
  if (loopApp != nullptr) loopApp->keyReleased(kSpecialKeyOffset + key);
}

void ofAppGlutWindow::onMouseButton(int button, int state, int x, int y) {
  if (loopApp == nullptr) return;
  loopApp->mouseX = x;
  loopApp->mouseY = y;
  if (state == GLUT_DOWN) {
    loopWindow->pressedButton_ = button;
    loopApp->mousePressed(x, y, button);
  } else {
    loopApp->mouseReleased(x, y, button);
    loopApp->mouseReleased();
  }
}

void ofAppGlutWindow::onMouseDrag(int x, int y) {
  if (loopApp == nullptr) return;
  loopApp->mouseX = x;
  loopApp->mouseY = y;
  loopApp->mouseDragged(x, y, loopWindow->pressedButton_);
}

void ofAppGlutWindow::onMouseMove(int x, int y) {
  if (loopApp == nullptr) return;
  loopApp->mouseX = x;
  loopApp->mouseY = y;
  loopApp->mouseMoved(x, y);
}
