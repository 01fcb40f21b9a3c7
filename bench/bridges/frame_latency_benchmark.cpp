// The time from a camera's frame to the depth map a tracker reads, for each of
// the project's depth generators in real time: the simulated camera, the OpenNI
// 2 bridge on OpenNI 2's file driver and the libfreenect bridge under
// libfreenect's replay library, each on frames of the same simulated scene.
//
// A frame's way starts when its source has it (the bridge's driver handed it
// over, before the bridge converts it; the simulated camera finished rendering
// it) and ends when xnWaitOneUpdateAll has returned and xnGetDepthMap gives it.
// The depth node tells when its current frame arrived (kFrameArrivalProperty);
// each iteration is one frame, its time that way.
#include <XnOpenNI.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>

#include "depth_node/depth_node.h"
#include "openni_shutdown.h"
#include "private_registry.h"
#include "recordings.h"
#include "temporary_folder.h"

namespace {

using namespace crowdscope::testing;

constexpr int kFramesPerRun = 25;
constexpr int kFakenectFrames = 300;  // the replay library plays a recording once a process

// The benchmark's scene, in real time (the bridges' replays pace it themselves).
std::string pacedScene() {
  std::string scene = kWalkAcross;
  return scene.replace(scene.find("pacing: unpaced"), 15, "pacing: real-time");
}

void measureFrames(benchmark::State& state, const PrivateRegistry& registry) {
  registry.useInThisProcess();
  XnContext* context = nullptr;
  XnNodeHandle depth = nullptr;
  if (xnInit(&context) != XN_STATUS_OK || xnCreateDepthGenerator(context, &depth, nullptr, nullptr) != XN_STATUS_OK ||
      xnStartGeneratingAll(context) != XN_STATUS_OK) {
    state.SkipWithError("the depth generator does not come up");
    if (context != nullptr) shutDownOpenNi(context);
    return;
  }
  xnWaitOneUpdateAll(context, depth);  // the first frame: the source was starting
  for (auto _ : state) {
    const XnStatus status = xnWaitOneUpdateAll(context, depth);
    const XnDepthPixel* map = xnGetDepthMap(depth);
    const auto now = std::chrono::steady_clock::now();
    XnUInt64 arrival = 0;
    if (status != XN_STATUS_OK ||
        xnGetIntProperty(depth, crowdscope::depth_node::kFrameArrivalProperty, &arrival) != XN_STATUS_OK) {
      state.SkipWithError(xnGetStatusString(status));
      break;
    }
    benchmark::DoNotOptimize(map);
    const auto sinceArrival = now.time_since_epoch() - std::chrono::nanoseconds(arrival);
    state.SetIterationTime(std::chrono::duration<double>(sinceArrival).count());
  }
  shutDownOpenNi(context);
}

void BM_SimulatedCamera(benchmark::State& state) {
  const PrivateRegistry registry(Modules::CameraOnly, pacedScene());
  measureFrames(state, registry);
}

void BM_OpenNi2BridgeOnARecording(benchmark::State& state) {
  static TemporaryFolder folder;
  static const std::string recording = recordScene(kWalkAcross, 2.0, folder.path());
  const PrivateRegistry registry(Modules::None);
  const std::string settings = registry.root() + "/openni2";
  std::filesystem::create_directories(settings);
  std::ofstream(settings + "/openni2.yaml") << "uri: " << recording << "\nrepeat: true\n";
  registry.add(openNi2BridgeModulePath(), settings);
  measureFrames(state, registry);
}

void BM_FreenectBridgeOnARecording(benchmark::State& state) {
  const PrivateRegistry registry(Modules::None);
  registry.add(freenectBridgeModulePath());
  measureFrames(state, registry);
}

BENCHMARK(BM_SimulatedCamera)->UseManualTime()->Iterations(kFramesPerRun)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenNi2BridgeOnARecording)->UseManualTime()->Iterations(kFramesPerRun)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreenectBridgeOnARecording)->UseManualTime()->Iterations(kFramesPerRun)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The drivers' playback libraries are loaded before OpenNI loads the bridges.
  TemporaryFolder kinect;
  writeFakenectRecording(kWalkAcross, kFakenectFrames, 0, kinect.path());
  useFakenectInThisProcess(kinect.path());
  useTestOpenNi2InThisProcess();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
