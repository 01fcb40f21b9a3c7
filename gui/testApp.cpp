/*
 * Drives the window: setup() brings the sensor up, update() analyses a frame and passes it to
 * process_frame(), and draw() paints what that left behind. The tracker's slots, the frame state
 * and the image carry the results from one to the other, so draw() repeats the last picture when
 * no new frame came. Keys change only what is shown or print the floor plane; tracking and
 * messages go on in each view mode.
 */
#include "testApp.h"

#include <cstdio>

#include "core/console.h"
#include "core/end_signals.h"
#include "ofAppRunner.h"
#include "ofGraphics.h"
#include "ofUtils.h"

testApp::testApp(const char* host, int port, int frameRate) {
  ofSetupOpenGL(&window, kMapWidth, kMapHeight, OF_WINDOW);
  ofSetWindowTitle("Vantrel Tracker");
  ofSetFrameRate(frameRate);
  std::printf("OSC target: %s:%d.\n", host, port);
  std::printf("Will run at %d frames per second.\n", frameRate);
  target.open(host, port);
  viewMode = Depth;
}

testApp::~testApp() { shutdown_sensor(nodes); }

void testApp::setup() {
  font.loadFont("frabk.ttf", 12);
  // The depth maximum and the pixel buffer must be in place before the first frame is processed,
  // and generation starts last, once the slots are cleared.
  maxDepth = create_sensor_nodes(nodes);
  viewPixels.assign(kMapPixels, 0);
  image.allocate(kMapWidth, kMapHeight, OF_IMAGE_GRAYSCALE);
  tracker.clear_presence();
  ofBackground(255, 255, 255);
  start_generating(nodes);
}

void testApp::update() {
  if (const int signalNumber = end_signal()) {
    // The loop ends at its next turn, and the exit hook shuts the sensor down.
    begin_shutdown();
    std::printf("Caught %s - terminating.\n", signal_name(signalNumber));
    ofExit();
    return;
  }
  FrameMaps maps;
  if (analyse_frame(nodes, TimestampSource::DepthGenerator, frame, &maps)) process_frame(maps);
  const std::string news = target.resolver().news();
  // Marked as said only if the line was really printed; otherwise news() is asked again at the
  // next update and the line is not lost.
  if (!news.empty() && print_if_ready("%s\n", news.c_str())) target.resolver().news_said();
  if (!outputGoneSaid && output_reader_gone()) {
    std::fprintf(stderr, "crowdscope: standard output was closed; the window runs on without printing.\n");
    outputGoneSaid = true;
  }
}

void testApp::process_frame(const FrameMaps& maps) {
  // The depth picture is painted in a pass of its own, whereas the label picture is painted by the
  // visitor during the user pass below. With the view off neither touches viewPixels, but users
  // are still tracked and reported.
  if (viewMode == Depth) fill_depth_picture(maps.depth, maxDepth, viewPixels.data());

  const DepthProjector projector(nodes.depthGenerator);
  if (viewMode == Labels) {
    unsigned char* pixels = viewPixels.data();
    tracker.user_pass(maps, frame, projector, &target,
                      [pixels](int index, XnLabel label) { pixels[index] = label_grey(label); });
  } else {
    tracker.user_pass(maps, frame, projector, &target, [](int, XnLabel) {});
  }

  if (viewMode != Off) {
    image.setFromPixels(viewPixels.data(), kMapWidth, kMapHeight, OF_IMAGE_GRAYSCALE, true);
  }
}

void testApp::draw() {
  ofSetColor(255, 255, 255);
  const ViewScale scale = view_scale(ofGetWidth(), ofGetHeight());
  // Applies to everything drawn after it, so all coordinates below are map pixels. In a 1280 x 960
  // window both factors are 2, and a user at (100, 50) appears at (200, 100).
  ofScale(scale.x, scale.y, 1);
  if (viewMode != Off) image.draw(0, 0, kMapWidth, kMapHeight);

  if (showTimestamp) {
    ofSetColor(180, 0, 0);
    // The largest 64-bit number has 20 digits, so it fits with its terminator.
    char text[24];
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(frame.timestamp));
    font.drawString(text, 0, 472);
  }

  for (int n = 1; n <= kMaxUsers; ++n) {
    const UserData& user = tracker.users[n - 1];
    if (user.present) draw_user(n, user);
  }

  // The red square shows that the floor is unknown, during which no "/track" is sent.
  if (!frame.floorAvailable) {
    ofSetColor(255, 0, 0);
    ofRect(16, 16, 16, 16);
  }
}

void testApp::draw_user(int userNumber, const UserData& user) {
  const Rgb color = user_color(userNumber);
  ofSetColor(color.r, color.g, color.b);
  ofRect(user.cx, user.cy, 10, 10);
  font.drawString(ofToString(userNumber), static_cast<float>(user.cx - 10),
                  static_cast<float>(user.cy - 10));
  const float left = user.left;
  const float right = user.right;
  const float top = user.top;
  const float bottom = user.bottom;
  ofLine(left, top, left, bottom);
  ofLine(left, top, right, top);
  ofLine(left, bottom, right, bottom);
  ofLine(right, top, right, bottom);
}

void testApp::keyPressed(int key) {
  switch (key) {
    case 'F':
      ofToggleFullscreen();
      break;
    case 'd':
      // The image is refilled only by the next processed frame, so until then the new mode shows
      // the picture of an earlier one.
      viewMode = next_view_mode(viewMode);
      break;
    case 'f': {
      const XnPlane3D& plane = frame.floorPlane;
      std::printf("floor plane: (%f,%f,%f), <%f,%f,%f>\n", plane.ptPoint.X, plane.ptPoint.Y,
                  plane.ptPoint.Z, plane.vNormal.X, plane.vNormal.Y, plane.vNormal.Z);
      break;
    }
    case 't':
      showTimestamp = !showTimestamp;
      break;
    default:
      break;  // every other key, Escape and the special keys among them, does nothing
  }
}
