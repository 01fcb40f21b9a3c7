// A depth generator opened through OpenNI over a private registry, as a program
// opens a camera, with what the modules write to standard error kept.
#pragma once

#include <XnOpenNI.h>

#include <string>

#include "openni_wait.h"
#include "private_registry.h"
#include "standard_error_file.h"

namespace crowdscope::testing {

class DepthSession {
 public:
  // Creates the context and the depth generator; the registry must outlive it.
  explicit DepthSession(const PrivateRegistry& registry);
  ~DepthSession();  // shuts OpenNI down

  DepthSession(const DepthSession&) = delete;
  DepthSession& operator=(const DepthSession&) = delete;

  // The status of xnInit or, after it, of xnCreateDepthGenerator.
  XnStatus creationStatus() const { return creationStatus_; }
  // All that the modules wrote to standard error so far.
  std::string errors() const { return errors_.text(); }

  XnStatus start() { return xnStartGeneratingAll(context_); }
  XnStatus stop() { return xnStopGeneratingAll(context_); }
  XnStatus waitForFrame() { return crowdscope::testing::waitOneUpdateAll(context_, depth_); }
  XnNodeHandle depth() const { return depth_; }

 private:
  StandardErrorFile errors_;
  XnStatus creationStatus_ = XN_STATUS_OK;
  XnContext* context_ = nullptr;
  XnNodeHandle depth_ = nullptr;
};

}  // namespace crowdscope::testing
