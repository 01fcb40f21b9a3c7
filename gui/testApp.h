// The graphical tracker's application: the tracking core in a window, with the
// depth view and its keys.
#pragma once

#include <vector>

#include "core/frame.h"
#include "core/sensor_nodes.h"
#include "core/user_tracking.h"
#include "depth_view.h"
#include "ofAppGlutWindow.h"
#include "ofBaseApp.h"
#include "ofImage.h"
#include "ofTrueTypeFont.h"
#include "ofxOscSender.h"
#include "osc_sender_target.h"

class testApp : public ofBaseApp {
 public:
  // Opens the window, prints the two start lines and sets up the OSC sender.
  testApp(const char* host, int port, int frameRate);
  // Shuts the sensor down; the members then go in reverse order.
  ~testApp() override;
  testApp(const testApp&) = delete;
  testApp& operator=(const testApp&) = delete;

  void setup() override;
  // Waits for the sensor's next frame and, when it is analysed, processes it;
  // then prints what the OSC target has to say, and says once on standard
  // error when standard output's reader has gone. After an end signal, says so
  // and ends the application instead.
  void update() override;
  // An analysed frame's depth fill, user pass (with the label fill) and upload.
  void process_frame(const FrameMaps& maps);
  void draw() override;
  void windowResized(int, int) override {}
  void keyPressed(int key) override;
  void keyReleased(int) override {}
  void mouseMoved(int, int) override {}
  void mouseDragged(int, int, int) override {}
  void mousePressed(int, int, int) override {}
  using ofBaseApp::mouseReleased;
  void mouseReleased(int, int, int) override {}

 private:
  void draw_user(int userNumber, const UserData& user);

  ofAppGlutWindow window;
  ofxOscSender sender;
  OscSenderTarget target{sender};
  SensorNodes nodes;
  XnUInt16 maxDepth = 0;
  FrameState frame;  // timestamp, floor plane, floor flag and origin; none known yet
  ofImage image;
  ofTrueTypeFont font;
  std::vector<unsigned char> viewPixels;  // 640 x 480 grey, allocated in setup
  ViewMode viewMode;
  bool showTimestamp = false;
  bool outputGoneSaid = false;  // that standard output's reader went away
  UserTracker tracker;  // the 16 user slots
};
