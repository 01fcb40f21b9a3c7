// Waiting for the next frame of an unpaced camera, as the tests do. OpenNI
// gives up a wait for data after two seconds; under an emulator a frame may
// take longer to make, so there a wait that timed out is waited again, for as
// much longer in all as other waits there (emulation.h).
#pragma once

#include <XnOpenNI.h>

#include "emulation.h"

namespace crowdscope::testing {

inline XnStatus waitOneUpdateAll(XnContext* context, XnNodeHandle node) {
  XnStatus status = xnWaitOneUpdateAll(context, node);
  for (int again = 1; status == XN_STATUS_WAIT_DATA_TIMEOUT && again < kEmulatedTimeFactor; ++again) {
    status = xnWaitOneUpdateAll(context, node);
  }
  return status;
}

}  // namespace crowdscope::testing
