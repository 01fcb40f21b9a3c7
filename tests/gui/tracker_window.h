// The graphical tracker running for a test: its own X server, a private
// registry with the simulated camera and the segmentation module on a scene,
// and a UDP receiver as the OSC target.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "child_process.h"
#include "private_registry.h"
#include "program_tree.h"
#include "udp_receiver.h"
#include "x_client.h"
#include "xvfb_server.h"

namespace crowdscope::testing {

inline constexpr std::chrono::milliseconds kPatience{30000};

class TrackerWindow {
 public:
  // Runs a copy of the program, with or without its font, with the receiver's
  // port and frame rate 0, and waits for its window. `environment` entries
  // ("NAME=value") are added to the program's.
  explicit TrackerWindow(const std::string& sceneText, Font font = Font::Present,
                         const std::vector<std::string>& environment = {});

  XClient& client() { return client_; }
  Window window() const { return window_; }
  ChildProcess& program() { return program_; }
  const ProgramTree& tree() const { return tree_; }
  UdpReceiver& receiver() { return receiver_; }

  Screenshot capture() { return client_.capture(window_); }
  // The first screenshot that satisfies the condition, or the last one taken
  // when none did within the patience.
  template <typename Condition>
  Screenshot waitForShot(Condition&& condition);

  // Waits for `count` datagrams sent from now on: with a user present and the
  // floor seen, each analysed frame sends one "/track", so frames pass, and
  // keys and clicks sent before have been handled.
  bool letFramesPass(int count);

  void typeKey(unsigned long keysym, bool shift = false) { client_.typeKey(window_, keysym, shift); }

 private:
  XvfbServer server_;
  PrivateRegistry registry_;
  UdpReceiver receiver_;
  XClient client_;
  ProgramTree tree_;
  ChildProcess program_;
  Window window_ = 0;
};

template <typename Condition>
Screenshot TrackerWindow::waitForShot(Condition&& condition) {
  Screenshot shot;
  waitUntil(kPatience, [&] {
    shot = capture();
    return shot.width > 0 && condition(shot);
  });
  return shot;
}

}  // namespace crowdscope::testing
