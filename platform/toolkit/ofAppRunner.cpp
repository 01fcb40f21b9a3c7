#include "ofAppRunner.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "ofUtils.h"

namespace {

ofAppGlutWindow* currentWindow = nullptr;
ofBaseApp* runningApp = nullptr;

void enterExecutableDirectory() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) std::filesystem::current_path(executable.parent_path(), error);
}

}  // namespace

void ofSetupOpenGL(ofAppGlutWindow* window, int width, int height, int screenMode) {
  currentWindow = window;
  window->setupOpenGL(width, height, screenMode);
}

void ofRunApp(ofBaseApp* app) {
  runningApp = app;
  app->mouseX = 0;
  app->mouseY = 0;
  ofSetDataPathRoot("../../../data/");
  enterExecutableDirectory();
  std::atexit(ofExitCallback);
  currentWindow->runApp(app);
  // The window was closed. Run the exit hook before exit() rather than inside
  // it: libraries loaded after the hook was registered (such as the modules a
  // sensor library loads in setup()) have their static objects destroyed
  // before the hook's turn, while the application may still need them.
  ofExitCallback();
  std::exit(0);
}

void ofExitCallback() {
  ofBaseApp* app = runningApp;
  if (app == nullptr) return;
  runningApp = nullptr;
  app->exit();
  // The window usually belongs to the application: forget it first.
  currentWindow = nullptr;
  delete app;
}

void ofExit() {
  if (currentWindow != nullptr) currentWindow->requestExit();
}

void ofSetWindowTitle(const std::string& title) {
  if (currentWindow != nullptr) currentWindow->setWindowTitle(title);
}

void ofSetFrameRate(int framesPerSecond) {
  if (currentWindow != nullptr) currentWindow->setFrameRate(framesPerSecond);
}

int ofGetWidth() { return currentWindow != nullptr ? currentWindow->getWidth() : 0; }

int ofGetHeight() { return currentWindow != nullptr ? currentWindow->getHeight() : 0; }

void ofToggleFullscreen() {
  if (currentWindow != nullptr) currentWindow->toggleFullscreen();
}
