// The application life cycle and the calls that go to the current window.
#pragma once

#include <string>

#include "ofAppGlutWindow.h"
#include "ofBaseApp.h"
#include "ofConstants.h"

// Opens the window and makes it the current window for the calls below.
void ofSetupOpenGL(ofAppGlutWindow* window, int width, int height, int screenMode);

// Runs the application: records it, sets its mouse position to (0, 0), sets the
// data-path root to "../../../data/" and makes the executable's directory the
// working directory, registers ofExitCallback with atexit, then hands over to the
// window's loop (setup(), one update(), then frame after frame). Never returns:
// closing the window ends the process normally, with status 0.
[[noreturn]] void ofRunApp(ofBaseApp* app);

// The exit hook: calls exit() of the running application, then deletes it.
void ofExitCallback();

// Ends the application as closing its window does, at the event loop's next
// turn (after the current update() or callback has returned): the window goes,
// the exit hook runs and the process ends with status 0.
void ofExit();

void ofSetWindowTitle(const std::string& title);
void ofSetFrameRate(int framesPerSecond);
int ofGetWidth();
int ofGetHeight();
void ofToggleFullscreen();
