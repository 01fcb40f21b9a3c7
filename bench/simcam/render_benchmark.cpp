// Rendering one 640 x 480 frame with the sensor model on: the camera's cost per frame.
// Beside each sensor profile with its default effects, the same frame with the
// effects of real sensors switched off: the sensor model as it was before them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "simcam/renderer.h"
#include "simcam/scene_file.h"

namespace {

using crowdscope::simcam::Frame;
using crowdscope::InstructionSet;
using crowdscope::simcam::Person;
using crowdscope::simcam::Renderer;
using crowdscope::simcam::Scene;
using crowdscope::simcam::SensorEffects;
using crowdscope::simcam::SensorProfile;

// The default room with `count` people walking across it in four rows.
Scene crowd(int count) {
  Scene scene = crowdscope::simcam::defaultScene();
  scene.people.clear();
  scene.loopSeconds = 0;
  for (int i = 0; i < count; ++i) {
    Person person;
    person.id = i + 1;
    const float z = 2.8f + 0.9f * static_cast<float>(i / 4);
    const float x = -1.5f + 1.0f * static_cast<float>(i % 4);
    person.path = {{{x, z}, 0}, {{x + 1.0f, z + 0.3f}, 0}};
    person.leave = 1000;
    scene.people.push_back(person);
  }
  return scene;
}

// Argument 1: 0 for the widest instructions the processor has; 1 for the
// architecture's baseline vectors, which on x86-64 shows what a processor
// without AVX2 costs; 2 for no vector instructions at all. Argument 2: 0 for
// the sensor without the effects of real sensors, 1 for the structured-light
// profile (the default) and 2 for time of flight, each with its default effects.
void renderFrame(benchmark::State& state) {
  Scene scene = crowd(static_cast<int>(state.range(0)));
  if (state.range(2) == 0) scene.sensor.effects = SensorEffects{false, false, false, false, false, false};
  if (state.range(2) == 2) scene.sensor.profile = SensorProfile::timeOfFlight;
  const InstructionSet sets[] = {InstructionSet::best, InstructionSet::baseline, InstructionSet::portable};
  Renderer renderer(scene, sets[state.range(1)]);
  state.SetLabel(instructionSetName(renderer.instructionSet()));
  Frame frame;
  std::uint32_t id = 1;
  for (auto _ : state) {
    renderer.render(id, id * 33333u, frame);
    benchmark::DoNotOptimize(frame.depth.data());
    ++id;
  }
  state.counters["visible people"] = static_cast<double>(frame.people.size());
}

// With --benchmark_repetitions, the fastest repetition is the figure least
// disturbed by other work on a shared machine.
BENCHMARK(renderFrame)
    ->ArgNames({"people", "instructions", "sensor"})
    ->ArgsProduct({{0, 4, 16}, {0, 1, 2}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

}  // namespace

BENCHMARK_MAIN();
