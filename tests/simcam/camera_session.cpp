#include "camera_session.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace crowdscope::simcam::testing {

namespace {

// Runs `body` with this process's standard error going to a file, and returns
// what was written there.
template <class Body>
std::string captureStandardError(const std::string& file, Body body) {
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  const int capture = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(capture, STDERR_FILENO);
  body();
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(capture);
  close(saved);
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

CameraSession::CameraSession(const std::string& sceneText)
    : CameraSession(sceneText, [](const crowdscope::testing::PrivateRegistry&) {}) {}

CameraSession::CameraSession(const Prepare& prepare) : CameraSession("", prepare) {}

CameraSession::CameraSession(const std::string& sceneText, const Prepare& prepare)
    : registry_(crowdscope::testing::Modules::CameraOnly, sceneText) {
  prepare(registry_);
  registry_.useInThisProcess();
  creationStatus_ = xnInit(&context_);
  if (creationStatus_ != XN_STATUS_OK) return;
  errorOutput_ = captureStandardError(registry_.root() + "/stderr.txt", [this] {
    creationStatus_ = xnCreateDepthGenerator(context_, &depth_, nullptr, nullptr);
  });
}

CameraSession::~CameraSession() {
  if (context_ == nullptr) return;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#pragma GCC diagnostic ignored "-Wattribute-warning"
  xnShutdown(context_);
#pragma GCC diagnostic pop
}

std::string statusText(XnStatus status) { return std::to_string(status) + " " + xnGetStatusString(status); }

}  // namespace crowdscope::simcam::testing
