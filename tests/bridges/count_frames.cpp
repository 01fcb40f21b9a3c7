// A child process for the tests: counts the frames that the depth generator of
// the registry in OPEN_NI_INSTALL_PATH gives until its first failed update (the
// end of a recording played once) and prints the number.
//
// It ends without shutting OpenNI down. Destroying the stream of a recording can
// crash OpenNI 2's file driver: its player thread walks its list of streams
// without a lock, every 10 ms, while the stream is taken out of it. That is the
// driver's fault, and not what the tests count.
#include <XnOpenNI.h>

#include <cstdio>
#include <cstdlib>

#include "openni_wait.h"

int main() {
  XnContext* context = nullptr;
  XnNodeHandle depth = nullptr;
  XnStatus status = xnInit(&context);
  if (status == XN_STATUS_OK) status = xnCreateDepthGenerator(context, &depth, nullptr, nullptr);
  if (status == XN_STATUS_OK) status = xnStartGeneratingAll(context);
  if (status != XN_STATUS_OK) {
    std::fprintf(stderr, "count_frames: %s\n", xnGetStatusString(status));
    std::fflush(stderr);
    std::_Exit(1);
  }
  int frames = 0;
  while (crowdscope::testing::waitOneUpdateAll(context, depth) == XN_STATUS_OK) ++frames;
  std::printf("%d\n", frames);
  std::fflush(stdout);
  std::_Exit(0);
}
