// The simulated camera opened through OpenNI over a private registry that holds
// it alone, as a program would open a depth camera.
#pragma once

#include <XnOpenNI.h>

#include <functional>
#include <string>

#include "case_name.h"
#include "openni_wait.h"
#include "private_registry.h"
#include "temporary_folder.h"

namespace crowdscope::simcam::testing {

class CameraSession {
 public:
  // Creates the context and the depth generator for a camera showing sceneText
  // (the built-in scene when empty). Whatever the module writes to standard error
  // meanwhile is kept in errorOutput().
  explicit CameraSession(const std::string& sceneText);
  // The same, for a camera whose config folder `prepare` fills before the camera
  // is opened.
  using Prepare = std::function<void(const crowdscope::testing::PrivateRegistry&)>;
  explicit CameraSession(const Prepare& prepare);
  ~CameraSession();  // shuts OpenNI down, generating or not

  CameraSession(const CameraSession&) = delete;
  CameraSession& operator=(const CameraSession&) = delete;

  // The status of xnInit or, after it, of xnCreateDepthGenerator.
  XnStatus creationStatus() const { return creationStatus_; }
  const std::string& errorOutput() const { return errorOutput_; }

  XnStatus start() { return xnStartGeneratingAll(context_); }
  XnStatus waitForFrame() { return crowdscope::testing::waitOneUpdateAll(context_, depth_); }

  XnContext* context() const { return context_; }
  XnNodeHandle depth() const { return depth_; }
  const crowdscope::testing::PrivateRegistry& registry() const { return registry_; }

 private:
  crowdscope::testing::PrivateRegistry registry_;
  XnStatus creationStatus_ = XN_STATUS_OK;
  std::string errorOutput_;
  XnContext* context_ = nullptr;
  XnNodeHandle depth_ = nullptr;

  CameraSession(const std::string& sceneText, const Prepare& prepare);
};

using crowdscope::testing::TemporaryFolder;

// The status text OpenNI gives, for readable failure messages.
std::string statusText(XnStatus status);

}  // namespace crowdscope::simcam::testing
