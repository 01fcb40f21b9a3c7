/*
 * Opens the simulated camera inside the test process. The registry must be filled by prepare and
 * selected before xnInit, which reads it. Standard error is captured only around node creation, so
 * errorOutput() stays empty if xnInit fails.
 */
#include "camera_session.h"

#include <cstdlib>
#include <stdexcept>

#include "standard_error_file.h"

namespace crowdscope::simcam::testing {

CameraSession::CameraSession(const std::string& sceneText)
    : CameraSession(sceneText, [](const crowdscope::testing::PrivateRegistry&) {}) {}

CameraSession::CameraSession(const Prepare& prepare) : CameraSession("", prepare) {}

CameraSession::CameraSession(const std::string& sceneText, const Prepare& prepare)
    : registry_(crowdscope::testing::Modules::CameraOnly, sceneText) {
  prepare(registry_);
  registry_.useInThisProcess();
  creationStatus_ = xnInit(&context_);
  if (creationStatus_ != XN_STATUS_OK) return;
  const crowdscope::testing::StandardErrorFile errors(registry_.root() + "/stderr.txt");
  creationStatus_ = xnCreateDepthGenerator(context_, &depth_, nullptr, nullptr);
  // Read while the capture is still in place, since errors ends with the constructor.
  errorOutput_ = errors.text();
}

CameraSession::~CameraSession() {
  // Null when xnInit failed, and then there is nothing to shut down.
  if (context_ == nullptr) return;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#pragma GCC diagnostic ignored "-Wattribute-warning"
  xnShutdown(context_);
#pragma GCC diagnostic pop
}

std::string statusText(XnStatus status) { return std::to_string(status) + " " + xnGetStatusString(status); }

}  // namespace crowdscope::simcam::testing
