// One frame of the window at 640 x 480 on this machine's software renderer, in
// an X server of the benchmark's own: the processing of an analysed frame (fills,
// user pass, upload) and the draw, each alone and with the sensor wait of a
// whole update against the unpaced simulated camera.
#include <GL/freeglut.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "ofGraphics.h"
#include "ofUtils.h"
#include "private_registry.h"
#include "testApp.h"
#include "udp_receiver.h"
#include "xvfb_server.h"

namespace {

using namespace crowdscope::testing;

// A person walks in and stands, unpaced: every update gets its frame at once.
constexpr const char* kScene = R"(
camera: {height: 2.3, tilt: 20, roll: 0}
floor: true
walls:
  - {from: [-4, 6.5], to: [4, 6.5], height: 3}
people:
  - {id: 1, enter: 0, leave: 100000, speed: 2, path: [[3.5, 3.0], [0.5, 3.0]]}
sensor: {model: true, seed: 1}
pacing: unpaced
)";

// The window, the sensor on the scene, and the application, shared by all runs.
struct Session {
  XvfbServer server;
  PrivateRegistry registry{Modules::CameraAndPeople, kScene};
  UdpReceiver receiver;
  testApp* app = nullptr;

  Session() {
    setenv("DISPLAY", server.display().c_str(), 1);
    registry.useInThisProcess();
    ofSetDataPathRoot(CROWDSCOPE_DATA_DIR);
    app = new testApp("127.0.0.1", receiver.port(), 0);
    app->setup();
    app->update();
  }
  ~Session() {
    delete app;
    glutExit();  // let go of the X server before it is stopped
  }
};

// Made at the first benchmark, ended in main: the application must go while the
// sensor's modules are still loaded, and the X server must not outlive the run.
std::unique_ptr<Session> shared;

Session& session() {
  if (!shared) shared = std::make_unique<Session>();
  return *shared;
}

// Three users standing side by side on a floor that recedes with the rows.
struct SyntheticFrame {
  std::vector<XnDepthPixel> depth = std::vector<XnDepthPixel>(kMapPixels);
  std::vector<XnLabel> labels = std::vector<XnLabel>(kMapPixels, 0);
  SyntheticFrame() {
    for (int y = 0; y < kMapHeight; ++y) {
      for (int x = 0; x < kMapWidth; ++x) {
        const int i = y * kMapWidth + x;
        depth[i] = static_cast<XnDepthPixel>(9000 - y * 15);
        for (int user = 1; user <= 3; ++user) {
          const int left = 80 + (user - 1) * 180;
          if (x >= left && x < left + 70 && y >= 120 && y < 420) {
            labels[i] = static_cast<XnLabel>(user);
            depth[i] = static_cast<XnDepthPixel>(2000 + user * 500);
          }
        }
      }
    }
  }
  FrameMaps maps() const { return {depth.data(), labels.data()}; }
};

void drawFrame(testApp& app) {
  ofSetupScreen();
  glClear(GL_COLOR_BUFFER_BIT);
  app.draw();
  glutSwapBuffers();
  glFinish();
}

// 'd' steps Depth -> Off -> Labels: 0, 1 or 2 presses from Depth.
void pressD(testApp& app, int times) {
  for (int i = 0; i < times; ++i) app.keyPressed('d');
}
constexpr int kDepth = 0, kOff = 1, kLabels = 2;

void BM_ProcessFrame(benchmark::State& state) {
  testApp& app = *session().app;
  const SyntheticFrame frame;
  const FrameMaps maps = frame.maps();
  pressD(app, static_cast<int>(state.range(0)));
  for (auto _ : state) app.process_frame(maps);
  pressD(app, (3 - static_cast<int>(state.range(0))) % 3);
}
BENCHMARK(BM_ProcessFrame)->ArgName("presses_of_d")->Arg(kDepth)->Arg(kLabels)->Arg(kOff)
    ->Unit(benchmark::kMillisecond);

void BM_Draw(benchmark::State& state) {
  testApp& app = *session().app;
  const SyntheticFrame frame;
  pressD(app, static_cast<int>(state.range(0)));
  app.process_frame(frame.maps());
  for (auto _ : state) drawFrame(app);
  pressD(app, (3 - static_cast<int>(state.range(0))) % 3);
}
BENCHMARK(BM_Draw)->ArgName("presses_of_d")->Arg(kDepth)->Arg(kOff)->Unit(benchmark::kMillisecond);

void BM_ProcessAndDraw(benchmark::State& state) {
  testApp& app = *session().app;
  const SyntheticFrame frame;
  const FrameMaps maps = frame.maps();
  for (auto _ : state) {
    app.process_frame(maps);
    drawFrame(app);
  }
}
BENCHMARK(BM_ProcessAndDraw)->Unit(benchmark::kMillisecond);

// The whole frame as the loop runs it, the simulated camera's rendering and the
// segmentation inside the sensor wait included.
void BM_UpdateAndDraw(benchmark::State& state) {
  testApp& app = *session().app;
  for (auto _ : state) {
    app.update();
    drawFrame(app);
  }
}
BENCHMARK(BM_UpdateAndDraw)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  shared.reset();
  return 0;
}
