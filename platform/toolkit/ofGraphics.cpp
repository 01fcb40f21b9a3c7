/*
 * Draws through fixed-function OpenGL in the current GLUT window, so a GL context must be current.
 * Colour and transform are GL state and carry over from one call to the next.
 */
#include "ofGraphics.h"

#include <GL/freeglut.h>

void ofSetupScreen() {
  const int width = glutGet(GLUT_WINDOW_WIDTH);
  const int height = glutGet(GLUT_WINDOW_HEIGHT);
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // Giving height as the bottom and 0 as the top flips the y axis: in a window 480 pixels high, y
  // = 480 lands on the bottom edge.
  glOrtho(0, width, height, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void ofSetColor(int r, int g, int b) {
  // The casts keep the low eight bits, so 256 becomes 0 rather than 255.
  glColor4ub(static_cast<GLubyte>(r), static_cast<GLubyte>(g), static_cast<GLubyte>(b), 255);
}

void ofScale(float sx, float sy, float sz) { glScalef(sx, sy, sz); }

void ofRect(float x, float y, float width, float height) {
  glRectf(x, y, x + width, y + height);
}

void ofLine(float x1, float y1, float x2, float y2) {
  glBegin(GL_LINES);
  glVertex2f(x1, y1);
  glVertex2f(x2, y2);
  glEnd();
}

void ofBackground(int r, int g, int b) {
  // The clear colour is kept by the GL context; the window clears with it.
  glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
}
