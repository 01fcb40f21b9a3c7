// The graphical tracker's CPU use while it runs at a frame rate against the
// simulated camera's default scene in real time, in an X server of its own.
// The process holds the camera and segmentation modules too, so their work
// counts in.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "child_process.h"
#include "private_registry.h"
#include "udp_receiver.h"
#include "xvfb_server.h"

namespace {

using namespace crowdscope::testing;
using std::chrono::seconds;

// User plus system time of the process so far, in seconds.
double cpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Fields after the command name, which ends with the last ')': state is field 3,
  // utime field 14, stime field 15.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number >= 14) ticks += std::stod(field);
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void BM_CpuAtFrameRate(benchmark::State& state) {
  const seconds measured{10};
  XvfbServer server;
  PrivateRegistry registry(Modules::CameraAndPeople);  // the camera's default scene
  UdpReceiver receiver;
  ChildProcess program(CROWDSCOPE_PROGRAM,
                       {"127.0.0.1", std::to_string(receiver.port()), std::to_string(state.range(0))},
                       {"DISPLAY=" + server.display(), "OPEN_NI_INSTALL_PATH=" + registry.root()});
  if (!program.waitForOutput("Ready to start generating.", std::chrono::milliseconds(30000))) {
    state.SkipWithError("the program did not start");
    return;
  }
  std::this_thread::sleep_for(seconds(3));  // past start-up
  for (auto _ : state) {
    const double before = cpuSeconds(program.pid());
    std::this_thread::sleep_for(measured);
    const double used = cpuSeconds(program.pid()) - before;
    state.SetIterationTime(static_cast<double>(measured.count()));
    state.counters["cpu_percent"] = 100.0 * used / static_cast<double>(measured.count());
  }
}
BENCHMARK(BM_CpuAtFrameRate)->ArgName("fps")->Arg(30)->Arg(15)->Iterations(1)->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
