// A small application on the toolkit that reports its life cycle and every
// event it receives on standard output, for the toolkit's window tests.
//
//   lifecycle_probe FRAME_RATE
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "ofAppRunner.h"
#include "ofGraphics.h"
#include "ofUtils.h"

namespace {

// The steady clock never jumps back, so the difference between two printed times is a true
// interval between frames.
long long steadyMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

class LifecycleProbe : public ofBaseApp {
 public:
  // The window is set up here, before ofRunApp is called and so before setup() runs.
  explicit LifecycleProbe(int frameRate) {
    ofSetupOpenGL(&window_, 320, 240, OF_WINDOW);
    ofSetWindowTitle("lifecycle probe");
    ofSetFrameRate(frameRate);
  }
  ~LifecycleProbe() override { std::printf("deleted\n"); }

  void setup() override {
    char directory[4096] = "";
    std::printf("setup in %s, data %s\n", getcwd(directory, sizeof directory),
                ofToDataPath("font.ttf").c_str());
    ofBackground(0, 0, 255);
  }
  void update() override {
    ++updates_;
    std::printf("update %d at %lld\n", updates_, steadyMilliseconds());
  }
  void draw() override {
    // Printed once, with the number of updates that came before the first frame, so a reader can
    // tell the order of the two.
    if (!drawn_) std::printf("first draw after %d updates\n", updates_);
    drawn_ = true;
    // Window pixels, y downwards: a red square near the top-left corner.
    ofSetColor(255, 0, 0);
    ofRect(10, 20, 30, 40);
    std::printf("drawn %dx%d\n", ofGetWidth(), ofGetHeight());
  }
  void exit() override { std::printf("exit\n"); }
  void windowResized(int width, int height) override {
    std::printf("windowResized %d %d\n", width, height);
  }
  void keyPressed(int key) override {
    std::printf("keyPressed %d\n", key);
    if (key == 'F') ofToggleFullscreen();
  }
  void keyReleased(int key) override { std::printf("keyReleased %d\n", key); }
  void mousePressed(int x, int y, int button) override {
    std::printf("mousePressed %d %d %d\n", x, y, button);
  }
  using ofBaseApp::mouseReleased;
  // This override alone would hide the base class's other mouseReleased overloads; the using
  // declaration keeps them visible.
  void mouseReleased(int x, int y, int button) override {
    std::printf("mouseReleased %d %d %d\n", x, y, button);
  }

 private:
  ofAppGlutWindow window_;
  int updates_ = 0;
  bool drawn_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  // Standard output into a pipe is fully buffered by default, and a test waiting for a line would
  // not see it in time. Line buffering hands over each line as it is printed.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // Without an argument, or with one that is no number, the rate is 0. The object is not deleted
  // here; its destructor's "deleted" line shows when that happens.
  ofRunApp(new LifecycleProbe(argc > 1 ? std::atoi(argv[1]) : 0));
}
