// The application base: the program derives from it and the frame loop calls
// these slots (see ofAppRunner.h for the order of the life cycle).
#pragma once

class ofBaseApp {
 public:
  virtual ~ofBaseApp() = default;

  virtual void setup() {}
  virtual void update() {}
  virtual void draw() {}
  virtual void exit() {}

  virtual void windowResized(int /*width*/, int /*height*/) {}

  // Typed characters arrive as 0 to 255, special keys as 256 plus their GLUT code.
  virtual void keyPressed(int /*key*/) {}
  virtual void keyReleased(int /*key*/) {}

  virtual void mouseMoved(int /*x*/, int /*y*/) {}
  virtual void mouseDragged(int /*x*/, int /*y*/, int /*button*/) {}
  virtual void mousePressed(int /*x*/, int /*y*/, int /*button*/) {}
  virtual void mouseReleased() {}
  virtual void mouseReleased(int /*x*/, int /*y*/, int /*button*/) {}

  virtual void audioReceived(float* /*input*/, int /*bufferSize*/, int /*channels*/) {}
  virtual void audioRequested(float* /*output*/, int /*bufferSize*/, int /*channels*/) {}

  int mouseX = 0;
  int mouseY = 0;
};
