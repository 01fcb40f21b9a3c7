/*
 * Starts the program against its own X server, registry and datagram receiver, and returns only
 * once its window exists. The datagrams then serve as a clock: letFramesPass counts those that
 * arrive after the call.
 */
#include "tracker_window.h"

#include <stdexcept>

namespace crowdscope::testing {

namespace {

std::vector<std::string> with(std::vector<std::string> environment, const std::vector<std::string>& added) {
  environment.insert(environment.end(), added.begin(), added.end());
  return environment;
}

}  // namespace

// Members are initialised in the order the class declares them, so the server, registry and
// receiver exist before the program that is told of them.
TrackerWindow::TrackerWindow(const std::string& sceneText, Font font, const std::vector<std::string>& environment)
    : registry_(Modules::CameraAndPeople, sceneText),
      client_(server_.display()),
      tree_(font),
      program_(tree_.program(), {"127.0.0.1", std::to_string(receiver_.port()), "0"},
               with({"DISPLAY=" + server_.display(), "OPEN_NI_INSTALL_PATH=" + registry_.root()}, environment)) {
  const auto found = client_.waitForWindow("Vantrel Tracker", kPatience);
  if (!found) throw std::runtime_error("no window appeared:\n" + program_.output() + program_.errors());
  window_ = *found;
}

bool TrackerWindow::letFramesPass(int count) {
  // Datagrams already waiting were sent before now: only new ones count.
  while (receiver_.receive(std::chrono::milliseconds(0))) {
  }
  // The patience applies to each datagram, not to the whole count.
  for (int i = 0; i < count; ++i) {
    if (!receiver_.receive(kPatience)) return false;
  }
  return true;
}

}  // namespace crowdscope::testing
