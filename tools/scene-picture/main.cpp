// crowdscope-scene-picture: pictures of a scene's frames, as the simulated camera
// renders them, so that a person can look at a situation.
//
//   crowdscope-scene-picture [-o DIR] SCENE.yaml TIME...
//
// For each TIME (seconds of scene time; FROM:TO:STEP for a series) writes
// DIR/SCENE-tTIME.png: the depth frame in colour beside the truth's map of
// people (and of the room's moved objects), with the frame's time, the camera
// and the depth legend below.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "pictures/frame_picture.h"
#include "pictures/png_file.h"
#include "simcam/pinhole.h"
#include "simcam/renderer.h"
#include "simcam/scene_file.h"

namespace {

namespace fs = std::filesystem;
using namespace crowdscope;

// Returns the exit status for a wrong command line, so that main can end with "return usage()"; a
// malformed TIME also ends with 2, while a failure during the work ends with 1.
int usage() {
  std::fprintf(stderr,
               "usage: crowdscope-scene-picture [-o DIR] SCENE.yaml TIME...\n"
               "  writes, for each TIME in seconds of scene time, DIR/SCENE-tTIME.png: the depth frame\n"
               "  beside the truth's map of people (DIR: the current folder; made if missing);\n"
               "  a TIME of FROM:TO:STEP stands for FROM, FROM + STEP, ... up to TO\n");
  return 2;
}

// The whole text must be a number: strtod stops at the first character it cannot use, so "12s"
// leaves end on the 's' and fails. Empty text needs its own test because end then already points
// at the terminator. seconds is overwritten even when the result is false.
bool parseSeconds(const std::string& text, double& seconds) {
  char* end = nullptr;
  seconds = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && std::isfinite(seconds) && seconds >= 0 && seconds <= 1e6;
}

// A time, or a series FROM:TO:STEP (at most 10000 pictures).
bool parseTimes(const std::string& text, std::vector<double>& times) {
  // Without a colon, first is npos and first + 1 wraps to 0, so the second search is harmless and
  // also finds nothing.
  const std::size_t first = text.find(':'), second = text.find(':', first + 1);
  double from = 0, to = 0, step = 0;
  if (first == std::string::npos) {
    if (!parseSeconds(text, from)) return false;
    times.push_back(from);
    return true;
  }
  // The order matters: second is known to be valid before substr uses it, and step <= 0 is ruled
  // out before the division. A third colon stays in the STEP text, where parseSeconds rejects it.
  if (second == std::string::npos || !parseSeconds(text.substr(0, first), from) ||
      !parseSeconds(text.substr(first + 1, second - first - 1), to) || !parseSeconds(text.substr(second + 1), step) ||
      step <= 0 || to < from || (to - from) / step > 10000) {
    return false;
  }
  // Multiplying by i keeps rounding errors from piling up over a long series. The 1e-9 keeps TO
  // itself: for 0:0.3:0.1, 3 * 0.1 comes out just above 0.3 and would otherwise be dropped.
  for (long i = 0; from + i * step <= to + 1e-9; ++i) times.push_back(from + i * step);
  return true;
}

// The pattern must take exactly one double; a result longer than 63 characters is cut off.
std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// The frame the camera shows at a scene time: frame n comes n / 30 s after the start.
std::uint32_t frameAt(double seconds) {
  // Rounds to the nearest frame but never below 1, so 0 s gives frame 1 and 0.5 s gives frame 15.
  // The 1e6 s limit in parseSeconds keeps the number well inside 32 bits.
  return static_cast<std::uint32_t>(std::max(1.0, std::round(seconds * simcam::kFramesPerSecond)));
}

std::string cameraText(const simcam::Scene& scene) {
  return "camera " + format("%.2f m", scene.camera.height) + format(", tilt %.0f", scene.camera.tilt) +
         format(", roll %.0f", scene.camera.roll);
}

pictures::Image pictureOf(const simcam::Frame& frame, const simcam::Scene& scene, const std::string& sceneName) {
  // A sensor range of 4.5 becomes 4500; lround keeps a product just under a whole number from
  // losing one.
  const unsigned farthest = scene.sensor.enabled ? static_cast<unsigned>(std::lround(scene.sensor.range * 1000))
                                                 : simcam::kMaxDepth;
  // Both panels and the final picture get this one scale, so their depth colours and legend can
  // agree.
  const pictures::DepthScale scale{500, farthest};
  std::vector<pictures::Panel> panels;
  panels.push_back({"depth", pictures::depthPicture(frame.depth.data(), simcam::kWidth, simcam::kHeight, scale)});
  // Chooses the title and the object map together, so the title mentions stripes only when object
  // ids are passed.
  const bool moved = !scene.objects.empty();
  panels.push_back({moved ? "truth: people by id, moved objects striped (#N)"
                          : "truth: people (id at the centre of their readings)",
                    pictures::idMapPicture(frame.personIds.data(), frame.depth.data(), simcam::kWidth,
                                           simcam::kHeight, scale, moved ? frame.objectIds.data() : nullptr)});
  const std::string caption = sceneName + format("   t %.2f s", frame.timestamp / 1e6) + "   frame " +
                              std::to_string(frame.id) + "   " + cameraText(scene) + "   " +
                              std::to_string(frame.people.size()) + " in view";
  return pictures::framePicture(panels, caption, scale);
}

}  // namespace

int main(int argc, char** argv) {
  fs::path folder = ".";
  int next = 1;
  // The option is recognised only in first place; later it would be read as the scene or a TIME.
  if (next < argc && std::strcmp(argv[next], "-o") == 0) {
    if (next + 1 >= argc) return usage();
    folder = argv[next + 1];
    next += 2;
  }
  if (argc - next < 2) return usage();
  const std::string scenePath = argv[next++];
  std::vector<double> times;
  // Every TIME is parsed before the scene is loaded, so a bad last argument stops the run before
  // any picture is written.
  for (; next < argc; ++next) {
    if (!parseTimes(argv[next], times)) {
      std::fprintf(stderr,
                   "crowdscope-scene-picture: TIME must be seconds from 0 to 1000000, or FROM:TO:STEP with FROM <= TO "
                   "and STEP > 0 (at most 10000 pictures), not '%s'\n",
                   argv[next]);
      return 2;
    }
  }

  try {
    const simcam::Scene scene = simcam::loadSceneFile(scenePath);
    std::error_code error;
    // An existing folder is not an error here; a real failure is rethrown with the folder's name
    // for the handler below.
    fs::create_directories(folder, error);
    if (error) throw std::runtime_error(folder.string() + ": cannot make the folder: " + error.message());
    simcam::Renderer renderer(scene);
    simcam::Frame frame;
    const std::string name = fs::path(scenePath).stem().string();
    for (const double seconds : times) {
      const std::uint32_t id = frameAt(seconds);
      // Microseconds, widened to 64 bits first: a 32-bit product would wrap from frame 4295, about
      // 143 s into the scene.
      renderer.render(id, std::uint64_t{id} * 1000000 / simcam::kFramesPerSecond, frame);
      // The name carries the frame's own time, not the TIME typed, so TIMEs that round to the same
      // frame share one file name.
      const fs::path file = folder / (name + format("-t%.2f.png", frame.timestamp / 1e6));
      pictures::writePng(file.string(), pictureOf(frame, scene, fs::path(scenePath).filename().string()));
      std::printf("%s\n", file.c_str());
    }
  } catch (const std::exception& error) {
    // The first failure ends the series; pictures already written stay, and their paths have been
    // printed.
    std::fprintf(stderr, "crowdscope-scene-picture: %s\n", error.what());
    return 1;
  }
  return 0;
}
