/*
 * Turns scene descriptions into recordings on disk and points processes at the libraries that play
 * them. OpenNI recordings come from running crowdscope-record against a private registry with the
 * simulated camera; Kinect recordings are rendered in this process and written frame by frame. A
 * child process gets a library through its folder in LD_LIBRARY_PATH, while the current process
 * loads it explicitly, which has to happen before OpenNI loads the bridge.
 */
#include "recordings.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "child_process.h"
#include "kinect_depth.h"
#include "private_registry.h"
#include "simcam/pinhole.h"
#include "simcam/renderer.h"
#include "simcam/scene_file.h"

namespace crowdscope::testing {

std::string recordScene(const std::string& sceneText, double seconds, const std::string& folder,
                        const std::string& name) {
  const std::string path = folder + "/" + name + ".oni";
  const std::string truth = "truth: {path: " + folder + "/" + name + ".camera-truth, person_map: " + folder + "/" +
                            name + ".camera-personmap}\n";
  // The truth settings are appended as one more top-level key, after a line break in case the
  // scene does not end with one.
  PrivateRegistry registry(Modules::CameraOnly, sceneText + "\n" + truth);
  registry.addOpenNiRecorder();
  ChildProcess recorder(recordProgramPath(), {path, std::to_string(seconds)},
                        {"OPEN_NI_INSTALL_PATH=" + registry.root()});
  const auto status = recorder.waitForExit(std::chrono::minutes(2));
  // An empty status is also unequal to 0, so it throws as well.
  if (status != 0) {
    throw std::runtime_error("crowdscope-record failed:\n" + recorder.output() + recorder.errors());
  }
  return path;
}

void writeFakenectRecording(const std::string& sceneText, int frames, std::uint32_t firstTicks,
                            const std::string& folder) {
  simcam::Scene scene = simcam::parseScene(sceneText, "scene");
  simcam::Renderer renderer(scene);
  const freenect::KinectDepth kinect(freenect::KinectOptics::nominal());
  std::ofstream index(folder + "/INDEX.txt");
  simcam::Frame frame;
  std::vector<std::uint16_t> raw(simcam::kPixels);
  for (int id = 1; id <= frames; ++id) {
    // In microseconds: frame 1 is at 33333 and frame 30 at 1000000. The 64-bit product is needed
    // because id * 1000000 passes 32 bits from frame 4295 on.
    const std::uint64_t timestamp = std::uint64_t(id) * 1000000 / simcam::kFramesPerSecond;
    renderer.render(std::uint32_t(id), timestamp, frame);
    for (int p = 0; p < simcam::kPixels; ++p) raw[p] = kinect.raw(frame.depth[p]);
    // Named as fakenect-record names them: kind, wall time, the Kinect's clock.
    const std::uint32_t ticks = firstTicks + std::uint32_t((timestamp - 1000000 / 30) * 60);
    char name[64];
    // Sixty ticks per microsecond, counted from the first frame: frame 1 gets firstTicks itself
    // and frame 2 gets firstTicks + 1999980. Being unsigned, the sum wraps to 0 past 32 bits.
    std::snprintf(name, sizeof name, "d-%.6f-%u.pgm", 1000.0 + timestamp / 1e6, ticks);
    std::ofstream picture(folder + "/" + name, std::ios::binary);
    picture << "P5 640 480 65535\n";
    picture.write(reinterpret_cast<const char*>(raw.data()), std::streamsize(raw.size() * sizeof raw[0]));
    index << name << "\n";
  }
}

std::string testOpenNi2Folder() { return CROWDSCOPE_TEST_OPENNI2_FOLDER; }

void useTestOpenNi2InThisProcess() {
  const std::string library = testOpenNi2Folder() + "/libOpenNI2.so.0";
  // The handle is never closed, so the library stays loaded for the rest of the process, with its
  // symbols visible to libraries loaded later.
  if (dlopen(library.c_str(), RTLD_NOW | RTLD_GLOBAL) == nullptr) {
    throw std::runtime_error("cannot load " + library + ": " + dlerror());
  }
}

std::string fakenectFolder() { return CROWDSCOPE_FAKENECT_FOLDER; }

void useFakenectInThisProcess(const std::string& folder) {
  const std::string library = fakenectFolder() + "/libfreenect.so.0.5";
  if (dlopen(library.c_str(), RTLD_NOW | RTLD_GLOBAL) == nullptr) {
    throw std::runtime_error("cannot load " + library + ": " + dlerror());
  }
  // The 1 replaces a folder set by an earlier call.
  setenv("FAKENECT_PATH", folder.c_str(), 1);
}

std::string recordProgramPath() { return CROWDSCOPE_RECORD_PROGRAM; }
std::string evaluateProgramPath() { return CROWDSCOPE_EVALUATE_PROGRAM; }

}  // namespace crowdscope::testing
