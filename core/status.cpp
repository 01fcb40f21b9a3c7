/*
 * Turns a failing OpenNI status into a printed line, then ends the process or returns true so the
 * caller can carry on.
 */
#include "core/status.h"

#include "core/console.h"

#include <XnOpenNI.h>

#include <cstdio>
#include <cstdlib>

void fail_on_status(XnStatus status, const char* step, const char* explanation) {
  if (status == XN_STATUS_OK) return;
  std::printf("FAILURE: %s - %s\n", step, xnGetStatusString(status));
  // Flushed before standard error is written, so the FAILURE line precedes its explanation.
  std::fflush(stdout);
  if (explanation != nullptr) std::fputs(explanation, stderr);
  std::exit(EXIT_FAILURE);
}

bool warn_on_status(XnStatus status, const char* step) {
  if (status == XN_STATUS_OK) return false;
  print_if_ready("WARNING: %s - %s\n", step, xnGetStatusString(status));
  return true;
}
