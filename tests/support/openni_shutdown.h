// Ends an OpenNI context as the trackers do, with xnShutdown: it destroys every
// node regardless of references, which a test wants. OpenNI marks it deprecated.
#pragma once

#include <XnOpenNI.h>

namespace crowdscope::testing {

inline void shutDownOpenNi(XnContext* context) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#pragma GCC diagnostic ignored "-Wattribute-warning"
  xnShutdown(context);
#pragma GCC diagnostic pop
}

}  // namespace crowdscope::testing
