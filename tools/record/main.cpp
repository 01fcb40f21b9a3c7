// crowdscope-record: records the depth of whatever depth generator OpenNI finds
// (a camera, a camera bridge, the simulated camera) into an .oni file.
//
//   crowdscope-record OUT.oni [SECONDS]
//
// Records SECONDS of the camera's time, or until Ctrl-C (or the end of what the
// camera plays, when it plays a recording); either way the file is closed
// complete and plays back. One line, rewritten as it goes, tells the
// seconds, frames and size recorded so far.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "recording.h"

namespace {

volatile std::sig_atomic_t interrupted = 0;

void onInterrupt(int) { interrupted = 1; }

int usage() {
  std::fprintf(stderr,
               "usage: crowdscope-record OUT.oni [SECONDS]\n"
               "  records the depth camera that OpenNI finds into OUT.oni, for SECONDS of the\n"
               "  camera's time (a number above 0) or until Ctrl-C\n");
  return 2;
}

double fileMegabytes(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return 0;
  return info.st_size / 1e6;
}

void showProgress(const crowdscope::record::Recording& recording, const std::string& path, bool terminal) {
  std::printf("%srecorded %6.1f s   %6zu frames   %8.1f MB%s", terminal ? "\r" : "", recording.duration() / 1e6,
              recording.frames(), fileMegabytes(path), terminal ? "\x1b[K" : "\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || argv[1][0] == '\0' || argv[1][0] == '-') return usage();
  const std::string path = argv[1];
  double seconds = 0;
  if (argc == 3) {
    char* end = nullptr;
    seconds = std::strtod(argv[2], &end);
    if (*argv[2] == '\0' || *end != '\0' || !(seconds > 0 && seconds < 1e7)) {
      std::fprintf(stderr, "crowdscope-record: SECONDS must be a number above 0, not '%s'\n", argv[2]);
      return 2;
    }
  }
  struct stat existing {};
  if (stat(path.c_str(), &existing) == 0) {
    std::fprintf(stderr, "crowdscope-record: %s exists already; remove it or choose another name\n", path.c_str());
    return 1;
  }

  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);

  crowdscope::record::Recording recording(path);
  if (!recording.ok()) {
    std::fprintf(stderr, "crowdscope-record: %s\n", recording.error().c_str());
    recording.finish();
    unlink(path.c_str());
    return 1;
  }
  std::printf("Recording the depth camera into %s%s\n", path.c_str(), seconds > 0 ? "" : " (Ctrl-C ends it)");
  const bool terminal = isatty(STDOUT_FILENO);
  const std::uint64_t wanted = static_cast<std::uint64_t>(seconds * 1e6 + 0.5);
  std::size_t shownAt = 0;
  while (!interrupted && (wanted == 0 || recording.duration() < wanted)) {
    const XnStatus status = recording.recordNextFrame();
    if (status == XN_STATUS_EOF) break;  // the camera plays a recording, and it is over
    if (status != XN_STATUS_OK) {
      if (!interrupted) std::printf("%sWARNING: no frame - %s\n", terminal ? "\n" : "", xnGetStatusString(status));
      continue;
    }
    // The line is rewritten every frame on a terminal, every second elsewhere.
    if (terminal || recording.frames() >= shownAt + 30) {
      showProgress(recording, path, terminal);
      shownAt = recording.frames();
    }
  }
  const std::string truthFailure = recording.finish();
  if (terminal) std::printf("\n");
  std::printf("Recorded %.1f s, %zu frames, %.1f MB into %s\n", recording.duration() / 1e6, recording.frames(),
              fileMegabytes(path), path.c_str());
  if (!truthFailure.empty()) {
    std::fprintf(stderr, "crowdscope-record: the recording is complete, but its ground truth is not: %s\n",
                 truthFailure.c_str());
    return 1;
  }
  return 0;
}
