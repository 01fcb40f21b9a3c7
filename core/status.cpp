#include "core/status.h"

#include <XnOpenNI.h>

#include <cstdio>
#include <cstdlib>

void fail_on_status(XnStatus status, const char* step) {
  if (status == XN_STATUS_OK) return;
  std::printf("FAILURE: %s - %s\n", step, xnGetStatusString(status));
  std::exit(EXIT_FAILURE);
}

bool warn_on_status(XnStatus status, const char* step) {
  if (status == XN_STATUS_OK) return false;
  std::printf("WARNING: %s - %s\n", step, xnGetStatusString(status));
  return true;
}
