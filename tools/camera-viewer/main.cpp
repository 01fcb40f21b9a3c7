// crowdscope-camera-viewer: shows that a depth camera works through OpenNI.
//
//   crowdscope-camera-viewer [--frames N]
//
// Prints once a frame, on one line that overwrites itself, the frame's time, the
// number of pixels with a depth reading and the nearest depth. Ends on Ctrl-C, or
// after N frames.
#include <XnOpenNI.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The handler does nothing but set this flag, which is all a signal handler may portably do; the
// frame loop reads it before each round.
volatile std::sig_atomic_t interrupted = 0;

void onInterrupt(int) { interrupted = 1; }

void shutDown(XnContext* context) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattribute-warning"
  xnShutdown(context);
#pragma GCC diagnostic pop
}

// Leaves frames at -1 when no limit is given. Rejects "0", "-3", "5x" and an empty argument.
bool parseFrames(int argc, char** argv, long& frames) {
  frames = -1;
  if (argc == 1) return true;
  if (argc != 3 || std::strcmp(argv[1], "--frames") != 0) return false;
  char* end = nullptr;
  frames = std::strtol(argv[2], &end, 10);
  // For an empty argument strtol also leaves end on the closing zero byte, so the first character
  // is tested as well.
  return *argv[2] != '\0' && *end == '\0' && frames > 0;
}

int fail(const char* step, XnStatus status) {
  std::fprintf(stderr, "crowdscope-camera-viewer: cannot %s: %s\n", step, xnGetStatusString(status));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  long frames = -1;
  if (!parseFrames(argc, argv, frames)) {
    std::fprintf(stderr, "usage: crowdscope-camera-viewer [--frames N]   (N > 0; without it, until Ctrl-C)\n");
    return 2;
  }
  std::signal(SIGINT, onInterrupt);

  XnContext* context = nullptr;
  XnStatus status = xnInit(&context);
  if (status != XN_STATUS_OK) return fail("start OpenNI", status);
  XnNodeHandle depth = nullptr;
  const XnMapOutputMode mode{640, 480, 30};
  // Names the step under way for the failure message. Each later step runs only if the one before
  // succeeded, so step and status still belong together at the check below.
  const char* step = "create the depth generator";
  status = xnCreateDepthGenerator(context, &depth, nullptr, nullptr);
  if (status == XN_STATUS_OK) {
    step = "set the depth mode 640 x 480 at 30 frames per second";
    status = xnSetMapOutputMode(depth, &mode);
  }
  if (status == XN_STATUS_OK) {
    step = "start generating";
    status = xnStartGeneratingAll(context);
  }
  if (status != XN_STATUS_OK) {
    shutDown(context);
    return fail(step, status);
  }

  // The count starts at 0 and only grows, so a limit of -1 is never met. A failed wait is reported
  // but does not count as a shown frame.
  for (long shown = 0; !interrupted && shown != frames;) {
    status = xnWaitOneUpdateAll(context, depth);
    if (status != XN_STATUS_OK) {
      std::printf("\nno frame: %s\n", xnGetStatusString(status));
      continue;
    }
    const XnDepthPixel* map = xnGetDepthMap(depth);
    unsigned valid = 0;
    // Zero means no pixel found yet, and it is what gets printed when the whole map is without
    // readings.
    XnDepthPixel nearest = 0;
    for (int p = 0; p < 640 * 480; ++p) {
      if (map[p] == 0) continue;
      ++valid;
      if (nearest == 0 || map[p] < nearest) nearest = map[p];
    }
    // The carriage return goes back to the start of the line and the escape sequence clears what a
    // longer line left behind. OpenNI timestamps are in microseconds.
    std::printf("\rtime %9.3f s   valid pixels %6u   nearest %5u mm\x1b[K", xnGetTimestamp(depth) / 1e6, valid,
                static_cast<unsigned>(nearest));
    // Without a line end the text could stay in the buffer, so it is pushed out for each frame.
    std::fflush(stdout);
    ++shown;
  }
  std::printf("\n");
  shutDown(context);
  return 0;
}
