/*
 * Opens OpenNI over a private registry, which has to be in use before xnInit looks for its
 * modules.
 */
#include "depth_session.h"

#include "openni_shutdown.h"

namespace crowdscope::testing {

DepthSession::DepthSession(const PrivateRegistry& registry) : errors_(registry.root() + "/stderr.txt") {
  registry.useInThisProcess();
  creationStatus_ = xnInit(&context_);
  if (creationStatus_ != XN_STATUS_OK) {
    // Null tells the destructor that there is no context to shut down.
    context_ = nullptr;
    return;
  }
  creationStatus_ = xnCreateDepthGenerator(context_, &depth_, nullptr, nullptr);
}

DepthSession::~DepthSession() {
  if (context_ != nullptr) shutDownOpenNi(context_);
}

}  // namespace crowdscope::testing
